/*
 * Turns a symbol's modules into bit-image bytes for a 9-pin printer. ninePinSymbolLines takes the
 * module's measure and the quiet zones from the size and symbology, then either repeats one strip
 * for the bars or packs a QR code's rows eight pins to a strip. ninePinDigitsLine makes the line
 * of digits as a separate piece, reckoned from the same column width and left quiet zone, so both
 * must be given the same size to line up.
 */
#include "subsystems/nine_pin_symbols/nine_pin_symbol.h"

#include <string>

#include "base/program_error.h"
#include "subsystems/barcode/bar_code_geometry.h"
#include "subsystems/barcode/bar_code_render.h"

namespace tav::ninepin {

namespace {

using symbology::SymbolModules;
using symbology::Symbology;

constexpr uint8_t cr = 13, lf = 10;
constexpr int stripPins = 8;
// Eight pins span 24/216 inch, so an advance of 22 lays each strip 2/216 over the one before and
// the bars run on without a gap.
constexpr uint8_t barStripAdvance = 22;  // in 1/216 inch: strips overlap, as Code 39's
constexpr uint8_t pinStripAdvance = 24;  // 8 pins of 3/216 inch: the next strip's first pin follows
constexpr int columnsPerInch = 120, pinsPerInch = 72;

// Whether the module's column `k` (0 to columns - 1) takes ink: a dark run's
// last column stays blank.
bool inked(const SymbolModules& modules, int x, int y, int k, int columns) {
    if (!modules.darkAt(x, y)) return false;
    // The symbol's right edge ends a run as a light module does. Two dark modules side by side at
    // 3 columns each give 5 columns of ink and 1 blank.
    const bool runEnds = x + 1 == modules.width || !modules.darkAt(x + 1, y);
    return !(runEnds && k == columns - 1);
}

// The columns of one row of modules with its quiet zones, 1 = ink.
std::vector<uint8_t> rowColumns(const SymbolModules& modules, int y, int columns, const QuietZones& zones) {
    std::vector<uint8_t> row(static_cast<size_t>(zones.left * columns), 0);
    for (int x = 0; x < modules.width; ++x)
        for (int k = 0; k < columns; ++k) row.push_back(inked(modules, x, y, k, columns) ? 1 : 0);
    row.resize(row.size() + static_cast<size_t>(zones.right * columns), 0);
    return row;
}

void appendStripStart(std::vector<uint8_t>& out, size_t columns) {
    // The count travels in two bytes, low one first: 600 columns go out as 88 and 2. More than
    // 65535 cannot be written that way.
    if (columns > 0xFFFF)
        raiseError(err::overflow, pos::barCodeWidth, "bar code of " + std::to_string(columns) + " columns");
    out.insert(out.end(), {esc::escape, esc::bitImage, 1, static_cast<uint8_t>(columns % 256),
                           static_cast<uint8_t>(columns / 256)});
}

std::vector<uint8_t> barCodeLines(const SymbolModules& modules, int size, const NinePinModule& module,
                                  const QuietZones& zones) {
    // A bar code is the same all the way down, so its row 0 is set once and the finished strip
    // repeated; the size decides how often.
    const std::vector<uint8_t> row = rowColumns(modules, 0, module.columns, zones);
    std::vector<uint8_t> strip;
    appendStripStart(strip, row.size());
    for (uint8_t ink : row) strip.push_back(ink ? esc::solidColumn : esc::blankColumn);
    strip.insert(strip.end(), {cr, lf});
    std::vector<uint8_t> lines{esc::escape, esc::lineSpacing, barStripAdvance};
    for (int i = 0; i < geometryForSize(size).barLines; ++i) lines.insert(lines.end(), strip.begin(), strip.end());
    return lines;
}

std::vector<uint8_t> matrixLines(const SymbolModules& modules, const NinePinModule& module, const QuietZones& zones) {
    // Pin rows, top to bottom: the quiet zone, each module row, the quiet zone.
    std::vector<std::vector<uint8_t>> pinRows;
    // As wide as a row from rowColumns, quiet zones included; the packing below indexes every pin
    // row up to this width.
    const std::vector<uint8_t> blank(static_cast<size_t>((zones.left + modules.width + zones.right) * module.columns),
                                     0);
    pinRows.insert(pinRows.end(), static_cast<size_t>(zones.above * module.pins), blank);
    for (int y = 0; y < modules.rows; ++y)
        pinRows.insert(pinRows.end(), static_cast<size_t>(module.pins), rowColumns(modules, y, module.columns, zones));
    // The zone above also serves as the zone below.
    pinRows.insert(pinRows.end(), static_cast<size_t>(zones.above * module.pins), blank);

    std::vector<uint8_t> lines{esc::escape, esc::lineSpacing, pinStripAdvance};
    // The last strip may be short of rows: a 21-module QR code at size 1 has 4 + 21 + 4 = 29 pin
    // rows, so its fourth strip holds 5 and the other pins stay blank.
    for (size_t top = 0; top < pinRows.size(); top += stripPins) {
        appendStripStart(lines, blank.size());
        for (size_t column = 0; column < blank.size(); ++column) {
            uint8_t pins = 0;
            // Ink in the first and third of the eight rows gives 0x80 + 0x20 = 0xA0.
            for (size_t pin = 0; pin < stripPins && top + pin < pinRows.size(); ++pin)
                if (pinRows[top + pin][column]) pins |= static_cast<uint8_t>(0x80 >> pin);  // bit 7: the top pin
            lines.push_back(pins);
        }
        lines.insert(lines.end(), {cr, lf});
    }
    return lines;
}

// A draft character is 12 columns wide; a digit's ink lies on its first 9.
constexpr int cellColumns = 12, digitMiddle = 4;

// The middle of each digit under the symbol, in columns from the strip's
// first: a digit under its seven modules, or beside the guard bars.
std::vector<int> digitMiddles(Symbology symbology, int columns, int left) {
    // For EAN-8 at size 1, with 2 columns a module and 7 modules of quiet zone, the first digit
    // starts at module 3: (7 + 3) * 2 + 7 = 27.
    auto under = [&](int module) { return (left + module) * columns + 7 * columns / 2; };
    // Leaves the digit's 12-column cell clear of the bars: for EAN-13 at size 1 the middle is 22 -
    // 8 = 14, so the cell runs from column 10 up to 22, where the first bar begins.
    const int before = left * columns - 2 * digitMiddle;  // in the left quiet zone
    std::vector<int> middles;
    if (symbology == Symbology::ean8) {
        for (int i = 0; i < 4; ++i) middles.push_back(under(3 + 7 * i));
        // Three guard modules, four digits of seven and five centre modules put the right half at
        // module 36.
        for (int i = 0; i < 4; ++i) middles.push_back(under(36 + 7 * i));
        return middles;
    }
    const int half = symbology == Symbology::ean13 ? 6 : 5;
    const int first = symbology == Symbology::ean13 ? 3 : 10;  // UPC-A's first digit lies outside
    middles.push_back(before);
    for (int i = 0; i < half; ++i) middles.push_back(under(first + 7 * i));
    // Both symbologies have their right half at module 50: 3 + 6 * 7 + 5.
    for (int i = 0; i < half; ++i) middles.push_back(under(50 + 7 * i));
    // The last digit stands past the 95 modules, in the right quiet zone.
    if (symbology == Symbology::upca) middles.push_back((left + 95) * columns + 2 * digitMiddle);
    return middles;
}

}  // namespace

std::vector<uint8_t> ninePinDigitsLine(const SymbolModules& modules, std::string_view code, int size) {
    const Symbology symbology = modules.symbology;
    if (symbology != Symbology::ean13 && symbology != Symbology::upca && symbology != Symbology::ean8) return {};
    const std::vector<int> middles = digitMiddles(symbology, ninePinModule(size).columns, quietZonesOf(symbology).left);
    // Each character needs its own middle; a code of another length gets no line instead of
    // misplaced digits.
    if (middles.size() != code.size()) return {};
    std::vector<uint8_t> line;
    int at = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        const int start = middles[i] - digitMiddle;
        // Blank bit-image columns move the head to the digit's place, finer than a space could.
        // EAN-8 at size 1 starts with 23 of them; the next digit is due at 37 with the head at 35,
        // so 2 follow.
        if (start > at) {
            const auto blank = static_cast<size_t>(start - at);
            appendStripStart(line, blank);
            line.insert(line.end(), blank, esc::blankColumn);
            at = start;
        }
        line.push_back(static_cast<uint8_t>(code[i]));
        // A printed character moves the head by its whole cell, not just by its ink.
        at += cellColumns;
    }
    line.insert(line.end(), {cr, lf});
    return line;
}

NinePinModule ninePinModule(int size) {
    if (size < 1 || size > 5)
        raiseError(err::illegalFunctionCall, pos::barCodeSize, "bar code size " + std::to_string(size));
    // At size 3 that is 4 columns, or 2.4 pins, rounded to 2; at size 5 it is 6 columns, or 3.6
    // pins, rounded to 4.
    const int columns = size + 1;
    // The pins nearest the module's width: 1, 2, 2, 3 and 4.
    const int pins = (2 * columns * pinsPerInch + columnsPerInch) / (2 * columnsPerInch);
    return {columns, pins};
}

// Counted in modules: left, right, and above. The digits outside EAN-13 and UPC-A bars are set in
// these side zones, so narrowing them takes away the digits' room.
QuietZones quietZonesOf(Symbology symbology) {
    switch (symbology) {
    case Symbology::ean13: return {11, 7, 0};
    case Symbology::upca: return {9, 9, 0};
    case Symbology::ean8: return {7, 7, 0};
    case Symbology::qr: return {4, 4, 4};
    case Symbology::code39:
    case Symbology::code128: return {10, 10, 0};
    }
    return {10, 10, 0};
}

std::vector<uint8_t> ninePinSymbolLines(const SymbolModules& modules, int size) {
    // Comes first because it raises an error for a size outside 1 to 5 before anything is built
    // from it.
    const NinePinModule module = ninePinModule(size);
    const QuietZones zones = quietZonesOf(modules.symbology);
    if (modules.symbology == Symbology::qr) return matrixLines(modules, module, zones);
    return barCodeLines(modules, size, module, zones);
}

}  // namespace tav::ninepin
