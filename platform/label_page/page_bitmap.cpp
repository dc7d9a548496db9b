#include "platform/label_page/page_bitmap.h"

#include <algorithm>
#include <array>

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
    // The row's mask, the dots from x0 in its first byte to x1 in its last,
    // made once (on the stack unless the rectangle is wider than 512 dots),
    // then laid over every row.
    const int from = x0 >> 3, to = (x1 - 1) >> 3;
    const auto bytes = static_cast<size_t>(to - from + 1);
    std::array<uint8_t, 64> small{};
    std::vector<uint8_t> large;
    uint8_t* mask = small.data();
    if (bytes > small.size()) {
        large.resize(bytes);
        mask = large.data();
    }
    const auto first = static_cast<uint8_t>(0xff >> (x0 & 7));
    const auto last = static_cast<uint8_t>(0xff << (7 - ((x1 - 1) & 7)));
    for (size_t i = 0; i < bytes; ++i)
        mask[i] = static_cast<uint8_t>((i == 0 ? first : 0xff) & (i + 1 == bytes ? last : 0xff));
    for (int y = y0; y < y1; ++y) {
        uint8_t* line = bits_.data() + static_cast<size_t>(y) * bytesPerLine_ + from;
        for (size_t i = 0; i < bytes; ++i) line[i] |= mask[i];
    }
}

}  // namespace tav::labelpage
