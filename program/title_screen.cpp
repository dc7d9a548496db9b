/*
 * Paints the title screen from code page 437 characters in two pens, then holds it until a key
 * arrives.
 */
#include "program/title_screen.h"

#include <string>

namespace tav {

namespace {
// Thin bars (179), thick bars (219) and blanks, 61 characters.
constexpr char barCodePicture[] =
    "\xB3 \xB3\xDB \xDB\xB3\xDB\xB3\xB3 \xB3\xDB\xB3\xDB \xDB\xB3 \xB3\xB3\xDB\xB3 \xDB\xB3\xB3 \xB3\xB3\xDB \xDB \xDB"
    " \xDB\xB3 \xB3\xB3\xDB \xDB \xB3\xB3\xB3\xB3\xDB \xB3\xDB\xB3\xB3 \xB3\xDB \xDB\xB3";
}  // namespace

void showTitleScreen(ScreenKit& kit) {
    kit.pen.foreground = 14;
    kit.pen.background = 1;
    kit.applyPen();
    kit.clearScreen();
    // The same 61 characters on eleven rows, 10 to 20, stack into tall bars in columns 9 to 69.
    for (int row = 10; row <= 20; ++row) kit.printAt(row, 9, barCodePicture);
    kit.printAt(21, 9, "D A V - U 3 9");
    kit.printAt(9, 9, "C o d e  39  L a b e l  P r o g r a m");

    kit.pen.foreground = 14;
    kit.pen.background = 5;
    kit.applyPen();
    // 55 line characters and two corners make the box 57 wide, columns 11 to 67.
    const std::string line(55, '\xCD');
    kit.printAt(2, 11, "\xC9" + line + "\xBB");
    kit.printAt(3, 11, "\xBA         * * *   D I Z O V I Z E  1.0   * * *          \xBA");
    kit.printAt(4, 11, "\xBA" + std::string(55, ' ') + "\xBA");
    kit.printAt(5, 11, "\xBA              Press Any Key To Continue                \xBA");
    kit.printAt(6, 11, "\xC8" + line + "\xBC");

    // The pen goes back to 14 on 1 before the final clear, and stays so for the caller.
    kit.pen.foreground = 14;
    kit.pen.background = 1;
    kit.applyPen();
    kit.waitKey();
    kit.clearScreen();
}

}  // namespace tav
