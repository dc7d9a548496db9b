/*
 * Draws the printer box and the centred text below it. Long text wraps over the rows, and each row
 * is padded to the frame width, so a shorter message leaves nothing of an older one.
 */
#include "screens/printing/printer_lines.h"

#include <string>

#include "subsystems/ui/screen_kit.h"

namespace tav {

namespace {
constexpr size_t frameWidth = 78;
}

void drawPrinterBox(ScreenKit& kit, std::string_view message) {
    kit.printAt(16, 13, message);
    kit.drawSingleLineBox(15, 12, 17, 67);
}

void showCentredLine(ScreenKit& kit, int row, std::string_view text) {
    text = text.substr(0, frameWidth);
    // 75 characters get 1 blank before them and 2 after.
    std::string line((frameWidth - text.size()) / 2, ' ');
    line += text;
    line.resize(frameWidth, ' ');
    kit.printAt(row, 2, line);
}

void showPrinterLines(ScreenKit& kit, std::string_view text) {
    for (int row = printerLinesRow; row < printerLinesRow + printerLines; ++row) {
        std::string_view line = text;
        text = {};
        if (line.size() > frameWidth && row + 1 < printerLinesRow + printerLines) {
            // A blank at index 78 still counts, as the 78 characters before it fill the row;
            // without a usable blank the word is split there.
            auto cut = line.rfind(' ', frameWidth);
            if (cut == std::string_view::npos || cut == 0) cut = frameWidth;
            text = line.substr(cut);
            line = line.substr(0, cut);
            if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        }
        showCentredLine(kit, row, line);
    }
}

void clearPrinterBoxAndLines(ScreenKit& kit) {
    kit.blankRows(15, 17);
    kit.blankRows(printerLinesRow, printerLinesRow + printerLines - 1);
}

}  // namespace tav
