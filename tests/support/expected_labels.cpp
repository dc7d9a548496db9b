/*
 * Turns a code and its two text lines into the bytes a printer should receive for one label. Each
 * character's elements become full or empty dot columns, the columns are wrapped in a graphics
 * command as one strip, and the strip is repeated between the text line and the plain line.
 * Patterns come from the standard table and widths from the size table here.
 */
#include "tests/support/expected_labels.h"

#include <stdexcept>
#include <string>

#include "tests/support/code39_standard.h"

namespace tav::test {

namespace {

void append(PrinterBytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

PrintedWidths printedWidths(int size) {
    // Strips, narrow bar, wide bar, narrow space, wide space; sizes 1 to 5.
    static constexpr PrintedWidths bySize[5] = {
        {5, 1, 3, 2, 4}, {5, 1, 4, 3, 6}, {5, 2, 5, 3, 6}, {7, 2, 6, 4, 8}, {8, 2, 8, 4, 10},
    };
    if (size < 1 || size > 5) throw std::invalid_argument("no bar code size " + std::to_string(size));
    return bySize[size - 1];
}

PrinterBytes barCodeColumns(std::string_view framedCode, int size) {
    const PrintedWidths w = printedWidths(size);
    PrinterBytes columns;
    for (char c : framedCode) {
        const char capital = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        // Index 9 is odd, so the added 0 comes out as a narrow space.
        const std::string elements = elementsOf(capital) + "0";  // the gap
        for (size_t i = 0; i < elements.size(); ++i) {
            const bool bar = i % 2 == 0, wide = elements[i] == '1';
            // At size 1 the digit 1 takes 3+2+1+4+1+2+1+2+3 columns and a gap of 2, 21 in all.
            const int width = bar ? (wide ? w.wideBar : w.narrowBar) : (wide ? w.wideSpace : w.narrowSpace);
            columns.insert(columns.end(), static_cast<size_t>(width), bar ? 255 : 0);
        }
    }
    return columns;
}

PrinterBytes barCodedLabel(std::string_view textLine, std::string_view framedCode, std::string_view plainLine,
                           int size) {
    const PrinterBytes columns = barCodeColumns(framedCode, size);
    const auto n = columns.size();
    // The column count goes low byte first: 294 columns give 38 and 1.
    PrinterBytes strip{27, 42, 1, static_cast<uint8_t>(n % 256), static_cast<uint8_t>(n / 256)};
    strip = strip + columns + PrinterBytes{13, 10};
    PrinterBytes label{27, 51, 28};
    append(label, textLine);
    label = label + PrinterBytes{13, 10, 27, 51, 22} + times(printedWidths(size).strips, strip) +
            PrinterBytes{27, 51, 4, 32, 13, 10, 27, 51, 74};
    append(label, plainLine);
    return label + PrinterBytes{13, 10};
}

PrinterBytes operator+(PrinterBytes a, const PrinterBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

PrinterBytes times(int n, const PrinterBytes& bytes) {
    PrinterBytes out;
    for (int i = 0; i < n; ++i) out = out + bytes;
    return out;
}

}  // namespace tav::test
