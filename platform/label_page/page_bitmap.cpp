/*
 * Holds a page at one bit per dot, the leftmost dot in the highest bit of its byte, and inks
 * rectangles clipped to the page. Lines are padded to whole bytes, so 10 dots take 2.
 */
#include "platform/label_page/page_bitmap.h"

#include <algorithm>

namespace tav::labelpage {

PageBitmap::PageBitmap(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      bytesPerLine_((width_ + 7) / 8),
      bits_(static_cast<size_t>(bytesPerLine_) * static_cast<size_t>(height_), 0) {}

void PageBitmap::fill(const DotRect& rect) {
    const int x0 = std::max(rect.x0, 0), x1 = std::min(rect.x1, width_);
    const int y0 = std::max(rect.y0, 0), y1 = std::min(rect.y1, height_);
    if (x0 >= x1 || y0 >= y1) return;
    const int from = x0 >> 3, to = (x1 - 1) >> 3;
    // One row's bits, reused for every line. Dots 3 to 9 give 0x1F and 0xC0; OR-ing them in keeps
    // ink already there.
    std::vector<uint8_t> mask(static_cast<size_t>(to - from + 1), 0);
    for (int x = x0; x < x1; ++x) mask[static_cast<size_t>((x >> 3) - from)] |= static_cast<uint8_t>(0x80 >> (x & 7));
    for (int y = y0; y < y1; ++y) {
        uint8_t* line = bits_.data() + static_cast<size_t>(y) * bytesPerLine_ + from;
        for (size_t b = 0; b < mask.size(); ++b) line[b] |= mask[b];
    }
}

}  // namespace tav::labelpage
