#pragma once
// The dot widths and the height of the five bar code sizes, and the width of
// a bar pattern in dot columns of 120 per inch.
#include <cstdint>
#include <string_view>

#include "barcode/print_run_state.h"

namespace tav {

// Sizes 1 to 5; any other size is a program fault (error 5).
BarCodeGeometry geometryForSize(int size);

// The dot columns of one strip: wideDots per "1", narrowDots per "0", and
// spaceExtraDots for every space position (the even ones). Error 6 when the
// count does not fit the printer's 16-bit column count.
uint16_t measureBarCode(std::string_view barPattern, const BarCodeGeometry& geometry);

}  // namespace tav
