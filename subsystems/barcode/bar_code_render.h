#pragma once
// A bar pattern as 8-pin bit-image graphics: ESC "3" 22, then barLines
// identical strips of ESC "*" 1 nL nH, rowColumns column bytes and CR LF.
#include <cstdint>
#include <string_view>
#include <vector>

#include "subsystems/barcode/bar_code_geometry.h"

namespace tav {

class PrinterBytes;

namespace esc {
inline constexpr uint8_t escape = 27;
inline constexpr uint8_t lineSpacing = '3';  // ESC "3" n: n/216 inch
inline constexpr uint8_t sixthInch = '2';    // ESC "2": 1/6 inch
inline constexpr uint8_t bitImage = '*';     // ESC "*" 1 nL nH: double density
inline constexpr uint8_t solidColumn = 255;
inline constexpr uint8_t blankColumn = 0;
}  // namespace esc

// One strip: 27 42 1 nL nH, the column bytes of the pattern (bars solid,
// spaces blank and spaceExtraDots wider), 13 10.
std::vector<uint8_t> barCodeStrip(std::string_view barPattern, const BarCodeGeometry& geometry, uint16_t rowColumns);

void renderBarCode(PrinterBytes& printer, std::string_view barPattern, const BarCodeGeometry& geometry,
                   uint16_t rowColumns);

}  // namespace tav
