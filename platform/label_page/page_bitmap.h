#pragma once
// A 1-bit page at the printer's resolution: rows of bytes, the leftmost dot
// in the top bit, 1 = black.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tav::labelpage {

// The dots [x0, x1) x [y0, y1).
struct DotRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const DotRect&) const = default;
};

class PageBitmap {
public:
    PageBitmap(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerLine() const { return bytesPerLine_; }
    const uint8_t* row(int y) const { return bits_.data() + static_cast<size_t>(y) * bytesPerLine_; }
    bool black(int x, int y) const { return (row(y)[x >> 3] & (0x80 >> (x & 7))) != 0; }

    // Blackens the part of the rectangle that lies on the page.
    void fill(const DotRect& rect);

private:
    int width_, height_, bytesPerLine_;
    std::vector<uint8_t> bits_;
};

}  // namespace tav::labelpage
