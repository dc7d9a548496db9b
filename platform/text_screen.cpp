/*
 * Keeps the cells in one row-by-row array behind a shared bounds check, and raises the revision in
 * each changing method below.
 */
#include "platform/text_screen.h"

#include <algorithm>

namespace tav {

namespace {
bool inside(int row, int column) {
    return row >= 1 && row <= TextScreen::rows && column >= 1 && column <= TextScreen::columns;
}
}  // namespace

Cell TextScreen::cell(int row, int column) const {
    if (!inside(row, column)) return Cell{' ', 0x07};
    // Row 2, column 1 is index (2 - 1) * 80 + 0 = 80.
    return cells_[(row - 1) * columns + (column - 1)];
}

std::string TextScreen::text(int row, int first, int count) const {
    std::string out;
    out.reserve(count > 0 ? count : 0);
    // Cells outside the grid read as blanks, so the result has the full count of characters.
    for (int c = first; c < first + count; ++c) out.push_back(static_cast<char>(cell(row, c).character));
    return out;
}

void TextScreen::write(int row, int column, std::string_view text, uint8_t attribute) {
    int c = column;
    for (char ch : text) {
        // Text starting at column -1 loses its first two characters and shows the rest from column
        // 1.
        if (inside(row, c)) cells_[(row - 1) * columns + (c - 1)] = Cell{static_cast<uint8_t>(ch), attribute};
        ++c;
    }
    ++revision_;
    // The cursor is clamped to the grid even where characters were dropped.
    placeCursor(row, c);
}

void TextScreen::clear(uint8_t attribute) {
    cells_.fill(Cell{' ', attribute});
    ++revision_;
    placeCursor(1, 1);
}

void TextScreen::placeCursor(int row, int column) {
    cursorRow_ = std::clamp(row, 1, rows);
    cursorColumn_ = std::clamp(column, 1, columns + 1);
    ++revision_;
}

void TextScreen::setCursorShape(int startLine, int endLine) {
    cursorStart_ = startLine;
    cursorEnd_ = endLine;
    ++revision_;
}

}  // namespace tav
