#pragma once
// The printer bytes of one label and of the end of a run. Every label of a
// run is the same, so a run builds its label once and sends it for each.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "subsystems/barcode/bar_code_geometry.h"

namespace tav {

// "*" in front unless the code begins with one, and at the end unless it ends
// with one.
void frameProductCode(std::string& productCode);

// Both labels print their text lines with withControlBytesAsSpaces.

// What a bar-coded label prints: the text line, the bar pattern of the framed
// code in strips of rowColumns dot columns, and the code as typed.
struct BarCodedLabelParts {
    std::string_view textLine;
    std::string_view barPattern;
    BarCodeGeometry geometry;
    uint16_t rowColumns = 0;
    std::string_view humanReadableLine;
};

// From its first byte: ESC "3" 28 and the text line, the bar code, ESC "3" 4
// and a spacer line, ESC "3" 74 and the plain code.
std::vector<uint8_t> barCodedLabel(const BarCodedLabelParts& parts);

// The same label with another symbology's symbol: its bit-image lines in
// place of the bar code, and where there are any, the bytes of its own plain
// line (ending in CR LF) in place of the code as entered.
std::vector<uint8_t> symbolLabel(std::string_view textLine, std::span<const uint8_t> symbolLines,
                                 std::string_view humanReadableLine, std::span<const uint8_t> plainLine);

// Six lines at the run's 1/6-inch spacing: the text line, two blank lines, the
// plain code and two blank lines.
std::vector<uint8_t> textOnlyLabel(std::string_view textLine, std::string_view humanReadableLine);

// ESC "2": the 1/6-inch spacing that ends a bar-coded run and begins a
// text-only one.
std::vector<uint8_t> sixthInchSpacing();

}  // namespace tav
