/*
 * Looks up a die-cut sheet by name in a fixed table, then derives from that entry the paper to
 * print on and the dots one label covers. Lengths stay in hundredths of a millimetre until
 * labelPlace turns them into dots at the given resolution.
 */
#include "subsystems/label_layout/label_sheets.h"

#include <array>
#include <cmath>

namespace tav::labellayout {

namespace {

// Inches and points in hundredths of a millimetre.
constexpr int inches(double value) { return static_cast<int>(value * labelpage::hundredthsMmPerInch + 0.5); }
// Adding 0.5 before the cast rounds lengths of zero or more to the nearest unit: 21.2 points is
// 747.9, kept as 748.
constexpr int points(double value) { return static_cast<int>(value * labelpage::hundredthsMmPerInch / 72 + 0.5); }

constexpr int letterWidth = inches(8.5), letterHeight = inches(11);
constexpr int a4Width = 21000, a4Height = 29700;
constexpr std::string_view letter = "na_letter_8.5x11in", a4 = "iso_a4_210x297mm";

// Each entry's step down equals its label height, so rows touch and gaps lie only between columns.
// The header's sheetNames repeats these names and must change with them.
constexpr std::array<LabelSheet, 5> sheets{{
    {"avery-5160", letter, letterWidth, letterHeight, 3, 10, inches(2.625), inches(1), inches(0.15625), inches(0.5),
     inches(2.78125), inches(1)},
    {"avery-5163", letter, letterWidth, letterHeight, 2, 5, inches(4), inches(2), inches(0.1625), inches(0.5),
     inches(4.1875), inches(2)},
    {"avery-5167", letter, letterWidth, letterHeight, 4, 20, inches(1.75), inches(0.5), inches(0.28125), inches(0.5),
     inches(2.0625), inches(0.5)},
    {"avery-l7160", a4, a4Width, a4Height, 3, 7, 6350, 3810, points(21.2), points(43.9), points(187.2), points(108)},
    {"avery-l7651", a4, a4Width, a4Height, 5, 13, 3810, 2120, points(13.32), points(30.90), points(115.09),
     points(60.09)},
}};

int dots(int hundredthsMm, int dotsPerInch) { return labelpage::dotsOf(hundredthsMm, dotsPerInch); }

}  // namespace

std::optional<LabelSheet> labelSheetNamed(std::string_view name) {
    for (const LabelSheet& sheet : sheets)
        if (sheet.name == name) return sheet;
    return std::nullopt;
}

labelpage::PageMedia sheetPaper(const LabelSheet& sheet) {
    labelpage::PageMedia media;
    media.name = std::string(sheet.paperName);
    media.width = sheet.paperWidth;
    media.height = sheet.paperHeight;
    return media;
}

// Place 4 on avery-5160, three across, is column 1, row 1: x is 397 + 7064 = 7461. Each corner is
// converted from its full offset, so rounding does not add up from label to label.
labelpage::DotRect labelPlace(const LabelSheet& sheet, int place, int dotsPerInch) {
    const int column = place % sheet.across, row = place / sheet.across;
    const int x = sheet.left + column * sheet.stepAcross, y = sheet.top + row * sheet.stepDown;
    const int x0 = dots(x, dotsPerInch), y0 = dots(y, dotsPerInch);
    return {x0, y0, x0 + dots(sheet.labelWidth, dotsPerInch), y0 + dots(sheet.labelHeight, dotsPerInch)};
}

}  // namespace tav::labellayout
