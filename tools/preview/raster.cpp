#include "tools/preview/raster.h"

#include <algorithm>
#include <cstring>

namespace tav::preview {
namespace {

constexpr int kSubRows = 8;

// Adds `weight` times the part of each pixel [i, i + 1) that [a, b) covers.
void addSpan(std::vector<float>& cover, double a, double b, float weight) {
    const int n = static_cast<int>(cover.size());
    a = std::max(a, 0.0);
    b = std::min(b, static_cast<double>(n));
    if (b <= a) return;
    const int ia = static_cast<int>(a), ib = static_cast<int>(b);
    if (ia == ib) {
        cover[ia] += static_cast<float>(b - a) * weight;
        return;
    }
    cover[ia] += static_cast<float>(ia + 1 - a) * weight;
    for (int i = ia + 1; i < ib; ++i) cover[i] += weight;
    if (ib < n) cover[ib] += static_cast<float>(b - ib) * weight;
}

}  // namespace

void Band::start(int top, int rows, int paperColumns) {
    top_ = top;
    rows_ = rows;
    pixels_.resize(static_cast<std::size_t>(width_) * rows);
    const int paper = std::clamp(paperColumns, 0, width_);
    for (int r = 0; r < rows; ++r) {
        std::uint8_t* line = pixels_.data() + static_cast<std::ptrdiff_t>(r) * width_;
        std::memset(line, 255, static_cast<std::size_t>(paper));
        std::memset(line + paper, kOffPaperGrey, static_cast<std::size_t>(width_ - paper));
    }
}

void Band::apply(std::uint8_t* line, int from, const std::vector<float>& cover) const {
    for (std::size_t i = 0; i < cover.size(); ++i) {
        const float c = cover[i];
        if (c <= 0) continue;
        std::uint8_t& p = line[from + static_cast<int>(i)];
        p = c >= 1 ? 0 : static_cast<std::uint8_t>(static_cast<float>(p) * (1 - c) + 0.5f);
    }
}

void Band::ink(const PixelShape& s) {
    const double r = s.radius;
    const int rowFrom = std::max(top_, s.topRow()), rowTo = std::min(top_ + rows_, s.endRow());
    const int colFrom = std::max(0, static_cast<int>(std::floor(s.x0 - r)));
    const int colTo = std::min(width_, static_cast<int>(std::ceil(s.x1 + r)));
    if (rowFrom >= rowTo || colFrom >= colTo) return;
    cover_.assign(static_cast<std::size_t>(colTo - colFrom), 0);
    bool coverIsFullHeight = false;
    for (int row = rowFrom; row < rowTo; ++row) {
        std::uint8_t* line = pixels_.data() + static_cast<std::ptrdiff_t>(row - top_) * width_;
        const bool fullHeight = row >= s.y0 && row + 1 <= s.y1;
        if (fullHeight && coverIsFullHeight) {
            apply(line, colFrom, cover_);
            continue;
        }
        std::fill(cover_.begin(), cover_.end(), 0.0f);
        if (fullHeight) {
            addSpan(cover_, s.x0 - r - colFrom, s.x1 + r - colFrom, 1);
        } else {
            for (int k = 0; k < kSubRows; ++k) {
                const double y = row + (k + 0.5) / kSubRows;
                const double dy = y < s.y0 ? s.y0 - y : (y > s.y1 ? y - s.y1 : 0);
                if (dy >= r) continue;
                const double half = dy == 0 ? r : std::sqrt(r * r - dy * dy);
                addSpan(cover_, s.x0 - half - colFrom, s.x1 + half - colFrom, 1.0f / kSubRows);
            }
        }
        coverIsFullHeight = fullHeight;
        apply(line, colFrom, cover_);
    }
}

GreyImage rasterize(const std::vector<InkShape>& shapes, const PixelMap& map, int width, int height) {
    Band band(width);
    band.start(0, height, width);
    for (const InkShape& shape : shapes) band.ink(map(shape));
    return GreyImage{width, height, std::vector<std::uint8_t>(band.pixels(), band.pixels() + band.rows() * width)};
}

}  // namespace tav::preview
