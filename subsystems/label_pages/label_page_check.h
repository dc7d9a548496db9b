#pragma once
// A drawn page read back by a bar-code reader (libzbar) before it goes to the
// printer: it must hold its code, in its symbology, and nothing else. A
// linear symbol is read along a few rows (or columns) across the page
// first, a QR Code in its own area when the caller names it; the page is
// read whole, along every row and column, only when those do not read as
// its code alone.
#include <optional>
#include <string>
#include <string_view>

#include "platform/label_page/page_bitmap.h"
#include "subsystems/symbology/symbology_name.h"

namespace tav::labelpages {

struct PageCheck {
    bool readsBack = false;
    std::string read;     // what the reader found, as "EAN-13 4006381333931"; "" for nothing
    std::string refusal;  // not read back: why, in words
};

// `symbolArea`: the part of the page the symbol takes with its quiet zones
// (labelpages::symbolAreaOnPage), or nothing.
PageCheck checkLabelPage(const labelpage::PageBitmap& page, std::string_view code, symbology::Symbology symbology,
                         const std::optional<labelpage::DotRect>& symbolArea = std::nullopt);

}  // namespace tav::labelpages
