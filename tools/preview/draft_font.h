#pragma once
// The print head's draft font: 10 characters per inch, 9-dot-high glyphs for
// every printable code page 437 character.  The glyph table is generated once
// from a public-domain bitmap font (see fontgen/make_draft_font.py).
#include <array>
#include <cstdint>

namespace tav::preview {

inline constexpr int glyphColumns = 6;  // 1/60 inch apart: 6 columns = 1/10 inch
inline constexpr int glyphRows = 9;     // one row per pin, top pin first

// Rows of one glyph, pin 1 first; bit 5 of a row is the leftmost column.
using DraftGlyph = std::array<uint8_t, glyphRows>;

extern const std::array<DraftGlyph, 256> draftGlyphs;

// The pins fired in one glyph column, as a 9-bit mask: bit 8 is pin 1 (top).
constexpr uint16_t glyphColumnPins(const DraftGlyph& glyph, int column) {
    uint16_t pins = 0;
    for (int row = 0; row < glyphRows; ++row) {
        if (glyph[row] & (0x20 >> column)) pins |= static_cast<uint16_t>(0x100 >> row);
    }
    return pins;
}

inline uint16_t glyphColumnPins(uint8_t code, int column) { return glyphColumnPins(draftGlyphs[code], column); }

// Every pin the glyph of `code` fires, in any column.
inline uint16_t glyphPins(uint8_t code) {
    uint16_t pins = 0;
    for (int row = 0; row < glyphRows; ++row) {
        if (draftGlyphs[code][row] != 0) pins |= static_cast<uint16_t>(0x100 >> row);
    }
    return pins;
}

}  // namespace tav::preview
