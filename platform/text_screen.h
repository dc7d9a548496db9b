#pragma once
// The 80 x 25 text screen: cells of a code page 437 character and an
// attribute byte, a cursor and a border colour. This grid is the truth that
// the program reads back; backends only present it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

class TextScreen {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;

    // Rows 1..25, columns 1..80. Out-of-range cells read as blank and are never written.
    Cell cell(int row, int column) const;
    // The characters of a row from column `first`, `count` cells long.
    std::string text(int row, int first = 1, int count = columns) const;

    // Writes the characters into consecutive cells of the row with the
    // attribute; leaves the cursor just after the last one. Never wraps or scrolls:
    // characters past column 80 are dropped.
    void write(int row, int column, std::string_view text, uint8_t attribute);
    void clear(uint8_t attribute);  // every cell blank; cursor to 1,1

    void placeCursor(int row, int column);  // column 1..81 (81: just past the last column)
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    void setCursorVisible(bool visible) {
        cursorVisible_ = visible;
        ++revision_;
    }
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorShape(int startLine, int endLine);
    int cursorStartLine() const { return cursorStart_; }
    int cursorEndLine() const { return cursorEnd_; }
    void setBorder(int colour) { border_ = colour; }
    int border() const { return border_; }

    // Grows on every change; lets a backend skip presenting an unchanged screen.
    uint64_t revision() const { return revision_; }

private:
    std::array<Cell, rows * columns> cells_{};
    int cursorRow_ = 1, cursorColumn_ = 1;
    bool cursorVisible_ = true;
    int cursorStart_ = 6, cursorEnd_ = 7;
    int border_ = 0;
    uint64_t revision_ = 0;
};

}  // namespace tav
