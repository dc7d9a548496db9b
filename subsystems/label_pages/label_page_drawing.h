#pragma once
// The page of one label, drawn from its layout in whole printer dots: the
// stock's size, 1-bit, in the page type the rendered printers take
// (platform/label_page/page_bitmap.h), the label turned when its layout says.
#include "platform/label_page/page_bitmap.h"
#include "subsystems/label_layout/label_layout.h"
#include "subsystems/label_type/type_face.h"

namespace tav::labelpages {

labelpage::PageBitmap drawLabelPage(const labellayout::LabelLayout& layout, const labeltype::TypeFace& face);

// Where drawLabelPage puts the symbol on the page, with its quiet zones on
// every side (as far as the page reaches): what a scanner aimed at it sees.
labelpage::DotRect symbolAreaOnPage(const labellayout::LabelLayout& layout);

}  // namespace tav::labelpages
