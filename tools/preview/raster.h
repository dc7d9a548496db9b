#pragma once
// Anti-aliased grey rasters of ink shapes.  Coverage is exact across a row
// and sampled eight times down a pixel; ink multiplies the paper's
// brightness, so overlapping dots darken as ink does.
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/preview/ink_shapes.h"

namespace tav::preview {

// An ink shape in pixels of one image: centres of its outer dots, and the
// dot radius.
struct PixelShape {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, radius = 0;

    int topRow() const { return static_cast<int>(std::floor(y0 - radius)); }
    int endRow() const { return static_cast<int>(std::ceil(y1 + radius)); }
    // Rows [fullFrom, fullTo) lie wholly between the outer dot centres, so
    // the shape covers each of them alike.
    int fullFrom() const { return static_cast<int>(std::ceil(y0)); }
    int fullTo() const { return static_cast<int>(std::floor(y1)); }
};

// Where the units of the stream land in an image: pixel = (unit + offset) * scale.
struct PixelMap {
    double scale = 1;  // pixels per unit
    double offsetX = 0, offsetY = 0;
    double radius = 0;  // dot radius in pixels

    PixelShape operator()(const InkShape& s) const {
        return {(static_cast<double>(s.x0) + offsetX) * scale, (static_cast<double>(s.y0) + offsetY) * scale,
                (static_cast<double>(s.x1) + offsetX) * scale, (static_cast<double>(s.y1) + offsetY) * scale, radius};
    }
};

// A horizontal band of an image, rows [top, top + rows), 255 = white.
class Band {
public:
    static constexpr int subRows = 8;  // samples down a pixel through a shape's round ends

    explicit Band(int width) : width_(width) {}

    // A band of paper: white up to column `paperColumns`, light grey beyond
    // (off the paper).  Its rows are laid down by ink().
    void start(int top, int rows, int paperColumns);
    // Draws the shapes on the band, except on the rows that repeat the row
    // above (no shape draws them differently): inside bars most rows do.
    void ink(const std::vector<const PixelShape*>& shapes);
    bool repeatsRowAbove(int i) const { return i > 0 && !dirty_[static_cast<size_t>(i)]; }
    void copyRepeatedRows();  // draws those rows too

    int width() const { return width_; }
    int rows() const { return rows_; }
    int top() const { return top_; }
    const uint8_t* pixels() const { return pixels_.data(); }
    const uint8_t* row(int i) const { return pixels_.data() + static_cast<ptrdiff_t>(i) * width_; }

private:
    struct EndRow {
        int row = INT32_MIN;
        double y0 = 0, y1 = 0, radius = 0;
        std::array<double, subRows> half{};
    };

    void fillBackground(int i);
    void inkRow(uint8_t* line, int row, const PixelShape& shape);
    void inkDot(const PixelShape& dot);
    // The coverage of the pixels [colFrom, colFrom + n) of `row` by a shape
    // whose ends the row crosses, into cover_.
    void coverEndRow(int row, const PixelShape& shape, int colFrom, int n);
    const std::array<double, subRows>& endHalfWidths(int row, const PixelShape& shape);

    int width_;
    int top_ = 0, rows_ = 0;
    int paperColumns_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<float> cover_;    // per pixel of a shape's columns
    std::vector<float> full_;     // differences of whole-pixel coverage
    std::vector<uint8_t> dirty_;  // per row: may differ from the row above
    std::array<EndRow, 32> endRows_{};
    // Lone dots are stamped: their coverage is worked out once for each of
    // dotPhases x dotPhases positions within a pixel.
    static constexpr int dotPhases = 8;
    double spriteRadius_ = -1;
    int spriteHalf_ = 0;  // a sprite spans [-half, half] pixels around its centre pixel
    std::vector<std::vector<float>> sprites_;
};

inline constexpr uint8_t offPaperGrey = 200;

// 8-bit grey pixels, 255 = white, row after row without padding.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The shapes on white, in an image of width x height pixels.
GreyImage rasterize(const std::vector<InkShape>& shapes, const PixelMap& map, int width, int height);

}  // namespace tav::preview
