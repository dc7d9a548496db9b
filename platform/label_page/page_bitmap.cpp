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
    // The dots from x0 in the first byte, to x1 in the last, whole bytes
    // between.
    const int from = x0 >> 3, to = (x1 - 1) >> 3;
    const auto first = static_cast<uint8_t>(0xff >> (x0 & 7));
    const auto last = static_cast<uint8_t>(0xff << (7 - ((x1 - 1) & 7)));
    for (int y = y0; y < y1; ++y) {
        uint8_t* line = bits_.data() + static_cast<size_t>(y) * bytesPerLine_;
        if (from == to) {
            line[from] |= first & last;
            continue;
        }
        line[from] |= first;
        std::fill(line + from + 1, line + to, uint8_t{0xff});
        line[to] |= last;
    }
}

}  // namespace tav::labelpage
