#pragma once
// A code encoded in a symbology: the symbol's dark and light modules, row by
// row, as the encoder library (libzint) gives them. Only its encoders are
// used; the drawing in printer dots is the layout's.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "subsystems/symbology/symbology_name.h"

namespace tav::symbology {

struct SymbolModules {
    Symbology symbology = Symbology::code39;
    int width = 0;              // modules across
    int rows = 0;               // 1 for the linear symbologies
    std::vector<uint8_t> dark;  // width x rows, row after row, 1 = a dark module
    bool darkAt(int x, int y) const { return dark[static_cast<size_t>(y) * width + x] != 0; }
};

// The runs of one row, left to right, from a dark one: widths in modules.
std::vector<int> moduleRuns(const SymbolModules& modules, int row);

struct EncodedSymbol {
    bool encoded = false;
    SymbolModules modules;
    std::string refusal;  // not encoded: why, in words ("EAN-13 holds 13 digits; ...")
};

// The code in the symbology. Refused: an empty code, a character outside the
// symbology's set (Code 39: digits, capital letters, space and - . $ / + %;
// Code 128: ASCII from space to '~'), a GTIN of the wrong length or with a
// wrong check digit (the check digit is part of the code, never added), or a
// code too long for the symbology.
EncodedSymbol encodeSymbol(std::string_view code, Symbology symbology);

// The characters a Code 39 symbol holds.
bool code39Holds(std::string_view code);

}  // namespace tav::symbology
