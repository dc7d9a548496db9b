// Fast anti-aliased raster dots: the coverage of one round dot is drawn with
// cairo once per sub-pixel phase, then stamped wherever a pin fired.  Ink
// multiplies the paper's brightness, so overlapping dots darken as ink does.
#pragma once

#include <cstdint>
#include <vector>

namespace tav::preview {

class DotStamp {
public:
    static constexpr int kPhases = 8;  // sub-pixel steps per pixel, each axis

    explicit DotStamp(double diameterPixels);

    // Inks the dot centred at (x, y), in pixels, onto 8-bit grey pixels
    // (255 = white), touching only rows [firstRow, endRow) of the image.
    void stamp(std::uint8_t* pixels, int stride, int width, int firstRow, int endRow, double x, double y) const;

private:
    int side_ = 0;                        // pixels per sprite side
    int centre_ = 0;                      // sprite pixel holding the dot centre at phase 0
    std::vector<std::uint8_t> coverage_;  // kPhases^2 sprites of side_^2
};

}  // namespace tav::preview
