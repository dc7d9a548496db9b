#pragma once
// A page as a PNG image: the paper at `dpi` pixels per inch, widened by the
// ink that runs past its right edge, which is drawn on light grey.  Only the
// rows that hold ink are drawn; the others cost a few codes each.
#include <cstddef>
#include <string>

#include "tools/preview/ink_shapes.h"
#include "tools/preview/page_stream.h"

namespace tav::preview {

inline constexpr int maxImageWidth = 32766;

// The ink of a page as shapes: its bars, and its text dot by dot.
std::vector<InkShape> pageInkShapes(const PageView& page, const SheetSettings& sheet);

void writePngPage(const PageView& page, const SheetSettings& sheet, double dpi, const std::string& path);

// The names of the PNG files for `pageCount` pages: OUTPUT itself for one
// page, otherwise "-001", "-002", ... (as many digits as the last page
// number needs, at least three) inserted before the extension.
std::string pngPageName(const std::string& output, size_t page, size_t pageCount);

}  // namespace tav::preview
