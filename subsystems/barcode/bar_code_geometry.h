#pragma once
// The dot widths and the height of the five bar code sizes, and the width of
// a bar pattern in dot columns of 120 per inch.
#include <cstdint>
#include <string_view>

namespace tav {

// The dots of one bar code size: strips per symbol, dots per narrow and wide
// element, extra dots per space.
struct BarCodeGeometry {
    int barLines = 5;
    int narrowDots = 1;
    int wideDots = 3;
    int spaceExtraDots = 1;
    friend bool operator==(const BarCodeGeometry&, const BarCodeGeometry&) = default;
};

// Sizes 1 to 5; any other size is a program fault (error 5).
BarCodeGeometry geometryForSize(int size);

// The dot columns of one strip: wideDots per "1", narrowDots per "0", and
// spaceExtraDots for every space position (the even ones). Error 6 when the
// count does not fit the printer's 16-bit column count.
uint16_t measureBarCode(std::string_view barPattern, const BarCodeGeometry& geometry);

}  // namespace tav
