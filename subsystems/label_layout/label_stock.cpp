/*
 * Turns label sizes into whole printer dots, from a printer's media with its margins or from a
 * table of common stocks given in inches. The two millimetre conversions differ in rounding: one
 * takes the nearest dot, the other never falls short of the length.
 */
#include "subsystems/label_layout/label_stock.h"

#include <array>
#include <cmath>

namespace tav::labellayout {

namespace {

constexpr double millimetresPerInch = 25.4;

// Width comes before height, so 1.25 by 3.5 is a portrait stock. The array's length is written out
// and has to grow with a new entry.
constexpr std::array<CommonStock, 9> stocks{{
    {"oe_2x1-label_2x1in", 2, 1},
    {"oe_2.25x1.25-label_2.25x1.25in", 2.25, 1.25},
    {"oe_3x1-label_3x1in", 3, 1},
    {"oe_1.25x3.5-label_1.25x3.5in", 1.25, 3.5},
    {"oe_4x1-label_4x1in", 4, 1},
    {"oe_3x2-label_3x2in", 3, 2},
    {"oe_4x2-label_4x2in", 4, 2},
    {"oe_4x3-label_4x3in", 4, 3},
    {"na_index-4x6_4x6in", 4, 6},
}};

}  // namespace

std::span<const CommonStock> commonStocks() { return stocks; }

// The resolution across serves the heights and vertical margins too.
LabelStock stockOfMedia(const labelpage::PageMedia& media, labelpage::Resolution resolution) {
    const int dpi = resolution.x;
    LabelStock stock;
    stock.width = labelpage::dotsOf(media.width, dpi);
    stock.height = labelpage::dotsOf(media.height, dpi);
    stock.dotsPerInch = dpi;
    stock.leftMargin = labelpage::dotsOf(media.leftMargin, dpi);
    stock.topMargin = labelpage::dotsOf(media.topMargin, dpi);
    stock.rightMargin = labelpage::dotsOf(media.rightMargin, dpi);
    stock.bottomMargin = labelpage::dotsOf(media.bottomMargin, dpi);
    return stock;
}

LabelStock stockOf(const CommonStock& common, int dotsPerInch) {
    LabelStock stock;
    stock.width = static_cast<int>(std::lround(common.widthInches * dotsPerInch));
    stock.height = static_cast<int>(std::lround(common.heightInches * dotsPerInch));
    stock.dotsPerInch = dotsPerInch;
    return stock;
}

int nearestDots(double millimetres, int dotsPerInch) {
    return static_cast<int>(std::lround(millimetres * dotsPerInch / millimetresPerInch));
}

// 0.19 mm at 300 dots per inch is 2.24 dots: 3 here, 2 from nearestDots. The 1e-9 keeps
// floating-point noise just above a whole number from costing an extra dot.
int dotsReaching(double millimetres, int dotsPerInch) {
    return static_cast<int>(std::ceil(millimetres * dotsPerInch / millimetresPerInch - 1e-9));
}

}  // namespace tav::labellayout
