#pragma once
// The printer bytes of bar-coded labels, built from the standard's Code 39
// patterns and the element widths of each bar code size as the size menu
// lists them: what the printer must receive, made without the program's code.
#include <cstdint>
#include <string_view>
#include <vector>

namespace tav::test {

using PrinterBytes = std::vector<uint8_t>;

// Dot columns of each element at a size 1..5, and the number of strips.
struct PrintedWidths {
    int strips;
    int narrowBar, wideBar;
    int narrowSpace, wideSpace;  // the gap between characters is a narrow space
};
PrintedWidths printedWidths(int size);

// The column bytes of one strip: 255 for a bar column, 0 for a space column;
// every character is followed by the gap. Lower-case letters print as capitals.
PrinterBytes barCodeColumns(std::string_view framedCode, int size);

// One label: ESC 3 28, the text line, CR LF; ESC 3 22 and the strips, each
// ESC * 1 nL nH, the columns, CR LF; ESC 3 4, a space, CR LF; ESC 3 74, the
// plain line, CR LF.
PrinterBytes barCodedLabel(std::string_view textLine, std::string_view framedCode, std::string_view plainLine,
                           int size);

// What follows the last label of a run: ESC 2.
inline const PrinterBytes spacingSixth{27, 50};

PrinterBytes operator+(PrinterBytes a, const PrinterBytes& b);
PrinterBytes times(int n, const PrinterBytes& bytes);

}  // namespace tav::test
