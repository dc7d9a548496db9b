/*
 * Draws a round dot once for each of the 64 sub-pixel offsets and keeps the coverage as packed
 * square sprites. Stamping rounds a position to the nearest offset, picks that sprite, clips it
 * and darkens the pixels under it, with no drawing calls.
 */
#include "tools/preview/dot_stamp.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace tav::preview {

DotStamp::DotStamp(double diameterPixels) {
    const double radius = diameterPixels / 2;
    // The margin leaves room for the largest offset, 7/8 pixel. For diameter 5, the radius 2.5
    // gives centre 4 and side 9; the dot then reaches at most 4 + 0.875 + 2.5 = 7.375.
    centre_ = static_cast<int>(std::ceil(radius)) + 1;
    side_ = 2 * centre_ + 1;
    coverage_.resize(static_cast<std::size_t>(kPhases * kPhases * side_ * side_));
    cairo_surface_t* sprite = cairo_image_surface_create(CAIRO_FORMAT_A8, side_, side_);
    const int stride = cairo_image_surface_get_stride(sprite);
    for (int py = 0; py < kPhases; ++py) {
        for (int px = 0; px < kPhases; ++px) {
            cairo_t* cr = cairo_create(sprite);
            // One surface serves all offsets, so the previous dot must be wiped first.
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            // Pixel (i, j) covers [i, i+1); the dot centre lies `phase` right of
            // the centre pixel's left edge.
            cairo_arc(cr, centre_ + static_cast<double>(px) / kPhases, centre_ + static_cast<double>(py) / kPhases,
                      radius, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_destroy(cr);
            cairo_surface_flush(sprite);
            const unsigned char* data = cairo_image_surface_get_data(sprite);
            std::uint8_t* out = &coverage_[static_cast<std::size_t>((py * kPhases + px) * side_ * side_)];
            for (int row = 0; row < side_; ++row) {
                // Cairo may pad its rows; the copy drops the padding.
                std::copy_n(data + row * stride, side_, out + row * side_);
            }
        }
    }
    cairo_surface_destroy(sprite);
}

void DotStamp::stamp(std::uint8_t* pixels, int stride, int width, int firstRow, int endRow, double x, double y) const {
    // Rounding before the split keeps the phase in 0..7: 10.3 becomes 10.25, pixel 10 and phase 2,
    // while 10.97 becomes pixel 11, phase 0.
    const double sx = std::floor(x * kPhases + 0.5) / kPhases;
    const double sy = std::floor(y * kPhases + 0.5) / kPhases;
    const double fx = std::floor(sx), fy = std::floor(sy);
    const int px = static_cast<int>((sx - fx) * kPhases);
    const int py = static_cast<int>((sy - fy) * kPhases);
    const double left = fx - centre_, top = fy - centre_;
    // Tested as doubles, so far-off positions never reach the int conversion.
    if (left >= width || top >= endRow || left + side_ <= 0 || top + side_ <= firstRow) return;
    const int x0 = static_cast<int>(left), y0 = static_cast<int>(top);
    const std::uint8_t* sprite = &coverage_[static_cast<std::size_t>((py * kPhases + px) * side_ * side_)];
    // No image height is passed, so the row range must lie within the image.
    const int rowFrom = std::max(0, firstRow - y0), rowTo = std::min(side_, endRow - y0);
    const int colFrom = std::max(0, -x0), colTo = std::min(side_, width - x0);
    for (int r = rowFrom; r < rowTo; ++r) {
        std::uint8_t* line = pixels + static_cast<std::ptrdiff_t>(y0 + r) * stride + x0;
        const std::uint8_t* cover = sprite + r * side_;
        for (int c = colFrom; c < colTo; ++c) {
            // Adding 127 rounds to nearest: coverage 128 takes white 255 to 127, and a second dot
            // takes that to 63.
            if (cover[c] != 0) line[c] = static_cast<std::uint8_t>((line[c] * (255 - cover[c]) + 127) / 255);
        }
    }
}

}  // namespace tav::preview
