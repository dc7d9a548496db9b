#pragma once
// A symbol of EAN-13, UPC-A, EAN-8, Code 128 or QR Code as the 9-pin label
// prints it, in the graphics and geometry of its Code 39 bar codes: 8-pin
// bit-image strips at 120 dot columns an inch (ESC "*" 1), the module whole
// dot columns across, each size one column wider than the one before.
//
// A bar code's strips are identical and overlap as Code 39's do (ESC "3" 22,
// as many strips as the size's Code 39 bars), so its bars are as tall. A QR
// Code is drawn row by row in pins, which lie 1/72 inch apart: its strips
// follow each other without overlap (ESC "3" 24), each module as many pins
// down as come nearest its width across.
//
// A pin's dot is wider than a column (1/72 against 1/120 inch), so each dark
// run ends one column early: its ink then spreads to about its width in
// modules, and the light run after it keeps its own.
#include <cstdint>
#include <string_view>
#include <vector>

#include "subsystems/symbology/symbol_modules.h"

namespace tav::ninepin {

// The module of a bar code size 1 to 5: dot columns across, and for a QR
// Code pins down.
struct NinePinModule {
    int columns = 2;
    int pins = 1;
};
NinePinModule ninePinModule(int size);

// The quiet zones of a symbology, in modules: left and right, and above and
// below a QR Code.
struct QuietZones {
    int left = 0;
    int right = 0;
    int above = 0;
};
QuietZones quietZonesOf(symbology::Symbology symbology);

// The symbol's lines for a label of bar code size 1 to 5: the line spacing,
// then each strip as ESC "*" 1 nL nH, its column bytes (quiet zones blank) and
// CR LF. The line spacing after them is left for the label to set.
std::vector<uint8_t> ninePinSymbolLines(const symbology::SymbolModules& modules, int size);

// EAN-13, UPC-A and EAN-8: the plain line under the symbol, each digit of
// `code` in draft text under its modules where the standard places it (the
// first digit of EAN-13, the first and the last of UPC-A in the quiet
// zones), moved there by blank bit-image columns; then CR LF. Empty for the
// other symbologies.
std::vector<uint8_t> ninePinDigitsLine(const symbology::SymbolModules& modules, std::string_view code, int size);

}  // namespace tav::ninepin
