// Drawing pages with cairo: 8-bit grey PNG images with anti-aliased dots,
// PDF documents with vector dots, and grey rasters of any part of a page
// for the symbol check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/preview/page_layout.h"
#include "tools/preview/paper.h"

namespace tav::preview {

inline constexpr int kMaxImageSide = 32767;  // largest cairo image surface

// The names of the PNG files for `pageCount` pages: OUTPUT itself for one
// page, otherwise "-1", "-2", ... inserted before the extension.
std::vector<std::string> pngPageNames(const std::string& output, std::size_t pageCount);

// Writes every page; returns the files written.  Raises PreviewError.
std::vector<std::string> writePng(const Paper& paper, const SheetSettings& sheet, double dpi,
                                  const std::string& output);
void writePdf(const Paper& paper, const SheetSettings& sheet, const std::string& output);

// A region of a page in inches of the canvas.
struct Region {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// 8-bit grey pixels, 0 = black, row after row without padding.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The dots of a page inside `region` on white, at `dpi`, anti-aliased.
GreyImage rasterizeRegion(const Paper& paper, const SheetSettings& sheet, const PageSpan& page, const Region& region,
                          double dpi);

}  // namespace tav::preview
