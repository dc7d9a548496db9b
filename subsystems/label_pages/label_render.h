#pragma once
// The one call that makes the page of a label for a rendered printer: the
// label laid out for the stock (subsystems/label_layout/label_layout.h), its
// page drawn, and the page read back as its code and symbology. A refusal
// says why in words; notes are what the caller shows beside a page made
// (a size that fell to a smaller one, a text line cut).
#include <optional>
#include <string>
#include <vector>

#include "subsystems/label_layout/label_layout.h"
#include "subsystems/label_pages/label_page_check.h"
#include "subsystems/label_pages/label_page_drawing.h"

namespace tav::labelpages {

struct RenderedLabel {
    std::optional<labelpage::PageBitmap> page;  // nothing when refused
    labellayout::LabelLayout layout;
    std::string refusal;
};

RenderedLabel renderLabel(const labellayout::LabelRequest& request, const labellayout::LabelStock& stock,
                          const labeltype::TypeFace& face);

}  // namespace tav::labelpages
