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
    std::string line((frameWidth - text.size()) / 2, ' ');
    line += text;
    line.resize(frameWidth, ' ');
    kit.printAt(row, 2, line);
}

}  // namespace tav
