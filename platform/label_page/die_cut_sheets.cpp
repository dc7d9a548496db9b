/*
 * Holds the measures of a few die-cut label sheets and works out from them a label's place in
 * printer dots and the margins it needs. It also writes how many sheets and labels a run printed,
 * and can later find those words in a longer cause and turn the count into label numbers.
 */
#include "platform/label_page/die_cut_sheets.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace tav::labelpage {

namespace {

// Inches and points in hundredths of a millimetre.
constexpr int inches(double value) { return static_cast<int>(value * hundredthsMmPerInch + 0.5); }
constexpr int points(double value) { return static_cast<int>(value * hundredthsMmPerInch / 72 + 0.5); }

constexpr int letterWidth = inches(8.5), letterHeight = inches(11);
constexpr int a4Width = 21000, a4Height = 29700;
// The words are written and later searched for with these same two pieces, so a change of wording
// reaches both sides.
constexpr std::string_view printedLead = " printed, with the job's first ";
constexpr std::string_view labelsWord = " label";

constexpr std::string_view letter = "na_letter_8.5x11in", a4 = "iso_a4_210x297mm";

// Values follow the field order of LabelSheet. A step larger than the label leaves a gap:
// avery-5160 columns are 2.78125 in apart, its labels 2.625 in wide.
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

}  // namespace

std::optional<LabelSheet> labelSheetNamed(std::string_view name) {
    for (const LabelSheet& sheet : sheets)
        if (sheet.name == name) return sheet;
    return std::nullopt;
}

PageMedia sheetPaper(const LabelSheet& sheet) {
    PageMedia media;
    media.name = std::string(sheet.paperName);
    media.width = sheet.paperWidth;
    media.height = sheet.paperHeight;
    return media;
}

// The size is rounded apart from the corner, so every label of a sheet is equally large in dots.
// On avery-5160, place 4 is column 1, row 1: x is 397 + 7064 = 7461, dot 881 at 300 dpi.
DotRect labelPlace(const LabelSheet& sheet, int place, Resolution resolution) {
    const int column = place % sheet.across, row = place / sheet.across;
    const int x = sheet.left + column * sheet.stepAcross, y = sheet.top + row * sheet.stepDown;
    const int x0 = dotsOf(x, resolution.x), y0 = dotsOf(y, resolution.y);
    return {x0, y0, x0 + dotsOf(sheet.labelWidth, resolution.x), y0 + dotsOf(sheet.labelHeight, resolution.y)};
}

PageMedia dieCutLabelMedia(const LabelSheet& sheet, const PageMedia& paper) {
    const int right = sheet.left + (sheet.across - 1) * sheet.stepAcross + sheet.labelWidth;
    const int bottom = sheet.top + (sheet.down - 1) * sheet.stepDown + sheet.labelHeight;
    // How far the unprintable edge reaches past the sheet's border into the outer labels, taking
    // the worse side. Margins of 635 left and right against avery-5160's border of 397 give 238.
    const int across = std::max({0, paper.leftMargin - sheet.left, paper.rightMargin - (sheet.paperWidth - right)});
    const int down = std::max({0, paper.topMargin - sheet.top, paper.bottomMargin - (sheet.paperHeight - bottom)});
    PageMedia label;
    label.name = std::string(sheet.name);
    label.width = sheet.labelWidth;
    label.height = sheet.labelHeight;
    // Capped at half the label, so both margins together never exceed its size.
    label.leftMargin = label.rightMargin = std::min(across, sheet.labelWidth / 2);
    label.topMargin = label.bottomMargin = std::min(down, sheet.labelHeight / 2);
    return label;
}

std::string sheetsPrintedWords(int sheets, long labels) {
    if (sheets <= 0) return "; no sheet printed";
    return "; " + std::to_string(sheets) + (sheets == 1 ? " sheet" : " sheets") + std::string(printedLead) +
           std::to_string(labels) + std::string(labelsWord) + (labels == 1 ? "" : "s");
}

std::string withSheetLabelsNumbered(std::string cause, long firstNotPrinted) {
    const size_t lead = cause.rfind(printedLead);
    if (lead == std::string::npos) return cause;
    const size_t number = lead + printedLead.size();
    long labels = 0;
    const auto [end, error] = std::from_chars(cause.data() + number, cause.data() + cause.size(), labels);
    // A count of firstNotPrinted or more would put the first number below 1, so the cause is left
    // alone.
    if (error != std::errc() || labels <= 0 || labels >= firstNotPrinted) return cause;
    const size_t after = static_cast<size_t>(end - cause.data());
    if (cause.compare(after, labelsWord.size(), labelsWord) != 0) return cause;
    const size_t tail = cause.find(';', after);
    // The counted labels are those just before firstNotPrinted: 60 labels with firstNotPrinted 91
    // become labels 31 to 90.
    const long first = firstNotPrinted - labels, last = firstNotPrinted - 1;
    const std::string numbered = first == last ? "label " + std::to_string(first)
                                               : "labels " + std::to_string(first) + " to " + std::to_string(last);
    return cause.substr(0, lead) + " printed, with " + numbered +
           (tail == std::string::npos ? std::string() : cause.substr(tail));
}

}  // namespace tav::labelpage
