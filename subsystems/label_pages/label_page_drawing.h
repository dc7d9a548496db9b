#pragma once
// The page of one label, drawn from its layout in whole printer dots: the
// stock's size, 1-bit, in the page type the rendered printers take
// (platform/label_page/page_bitmap.h), the label turned when its layout says.
#include "platform/label_page/page_bitmap.h"
#include "subsystems/label_layout/label_layout.h"
#include "subsystems/label_type/type_face.h"

namespace tav::labelpages {

labelpage::PageBitmap drawLabelPage(const labellayout::LabelLayout& layout, const labeltype::TypeFace& face);

}  // namespace tav::labelpages
