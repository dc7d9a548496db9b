/*
 * Looks up the dot sizes of a bar code and adds up the width of a pattern printed with them,
 * raising an error for values out of range.
 */
#include "subsystems/barcode/bar_code_geometry.h"

#include <array>

#include "base/program_error.h"

namespace tav {

namespace {

//                                         barLines narrow wide spaceExtra
constexpr std::array<BarCodeGeometry, 5> geometries{{
    {5, 1, 3, 1},
    {5, 1, 4, 2},
    {5, 2, 5, 1},
    {7, 2, 6, 2},
    {8, 2, 8, 2},
}};

}  // namespace

BarCodeGeometry geometryForSize(int size) {
    if (size < 1 || size > 5)
        raiseError(err::illegalFunctionCall, pos::barCodeSize, "bar code size " + std::to_string(size));
    return geometries[static_cast<size_t>(size - 1)];
}

uint16_t measureBarCode(std::string_view barPattern, const BarCodeGeometry& geometry) {
    size_t columns = 0;
    for (char element : barPattern)
        columns += static_cast<size_t>(element == '1' ? geometry.wideDots : geometry.narrowDots);
    // Half the positions, rounded down, are spaces. At size 1, "0100101000" takes 3 * 3 + 7 * 1 +
    // 5 * 1 = 21 columns.
    columns += barPattern.size() / 2 * static_cast<size_t>(geometry.spaceExtraDots);
    // Checked before the cast, which would otherwise silently wrap the width.
    if (columns > 0xFFFF)
        raiseError(err::overflow, pos::barCodeWidth, "bar code of " + std::to_string(columns) + " columns");
    return static_cast<uint16_t>(columns);
}

}  // namespace tav
