#pragma once
// The lines the printing steps show around a run: the box of rows 15 to 17
// (the printer check, the wait for a busy printer), the lines below it on
// rows 19 to 22 (why the printer refused, who holds it), and the progress
// line on row 23.
#include <string_view>

namespace tav {

class ScreenKit;

inline constexpr int printerLinesRow = 19;  // and the rows below it
inline constexpr int printerLines = 4;
inline constexpr int progressRow = 23;

// The 54-character message at row 16, column 13, in a single-line box from
// row 15, column 12 to row 17, column 67, in the current pen.
void drawPrinterBox(ScreenKit& kit, std::string_view message);

// One line inside the frame, centred, cut to its 78 columns, in the current
// pen; the rest of the row blank.
void showCentredLine(ScreenKit& kit, int row, std::string_view text);

// The text below the box from row 19, centred; what does not fit goes on
// the next row, broken at the last blank that fits, up to row 22.
void showPrinterLines(ScreenKit& kit, std::string_view text);
// Blanks rows 15 to 17 and the four rows below.
void clearPrinterBoxAndLines(ScreenKit& kit);

}  // namespace tav
