#pragma once
// How an attribute byte looks on a terminal. The attribute holds the
// foreground colour in bits 0-3, the background in bits 4-6 and blink in
// bit 7 (never a bright background). Colour numbers are the PC's, whose
// bits 0 and 2 are swapped against the ANSI numbering (PC 1 blue is ANSI 4).
#include <cstdint>

namespace tav {

enum class CellPalette {
    sixteen,     // a terminal with 16 or more colours: bright colours as such
    eight,       // 8 colours: a bright foreground becomes bold
    monochrome,  // no colours: as a monochrome adapter shows the attribute
    colourless,  // a colour display's attributes on a terminal without colours
};

struct CellStyle {
    int foreground = -1;  // ANSI colour 0..15; -1: the terminal's own
    int background = -1;  // ANSI colour 0..7; -1: the terminal's own
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool invisible = false;  // monochrome: black on black
    bool underline = false;  // monochrome: foreground 1 on black
};

constexpr int ansiFromPc(int colour) {
    return (colour & 0x8) | ((colour & 1) << 2) | (colour & 2) | ((colour >> 2) & 1);
}

// The attribute the pen's monochrome rule makes of a colour one: a highlight
// or alert background (magenta 5, red 4) becomes reverse video, blinking text
// intensified blinking text, everything else normal text.
constexpr uint8_t monochromeRuleFor(uint8_t attribute) {
    const int bg = (attribute >> 4) & 0x07;
    const int monoBackground = (bg == 4 || bg == 5) ? 0x70 : 0x10;
    return static_cast<uint8_t>(monoBackground | ((attribute & 0x80) ? 0x8A : 0x00));
}

constexpr CellStyle styleFor(uint8_t attribute, CellPalette palette) {
    CellStyle style;
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    if (palette == CellPalette::colourless) {
        // Shown as on a monochrome display; text in its own background colour stays unseen.
        style = styleFor(monochromeRuleFor(attribute), CellPalette::monochrome);
        style.invisible = fg == bg;
        return style;
    }
    style.blink = (attribute & 0x80) != 0;
    if (palette == CellPalette::monochrome) {
        // The monochrome adapter: 0 on 7 is reverse video, 0 on 0 is blank,
        // foreground 1 underlines, bit 3 intensifies; other colours are normal.
        const int pattern = attribute & 0x77;
        style.reverse = pattern == 0x70;
        style.invisible = pattern == 0x00;
        style.underline = (attribute & 0x07) == 0x01 && !style.reverse;
        style.bold = (fg & 0x8) != 0;
        return style;
    }
    style.background = ansiFromPc(bg);
    if (palette == CellPalette::sixteen) {
        style.foreground = ansiFromPc(fg);
    } else {
        style.foreground = ansiFromPc(fg & 7);
        style.bold = (fg & 0x8) != 0;
    }
    return style;
}

}  // namespace tav
