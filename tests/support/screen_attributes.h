#pragma once
// The attribute bytes (background x 16 + foreground, 80h blinking) in which
// the screens draw, by colour scheme.
#include <cstdint>

namespace tav::test {

// The colour scheme.
inline constexpr uint8_t normalAttr = 0x1E;     // yellow on blue
inline constexpr uint8_t highlightAttr = 0x5E;  // yellow on magenta
inline constexpr uint8_t blinkingAttr = 0x9E;   // blinking yellow on blue
inline constexpr uint8_t alertAttr = 0x4F;      // bright white on red: the alert boxes
inline constexpr uint8_t exitAttr = 0x07;       // grey on black: the screen the program leaves

// A monochrome display.
inline constexpr uint8_t monoNormalAttr = 0x10;     // ordinary text
inline constexpr uint8_t monoHighlightAttr = 0x70;  // reverse video
inline constexpr uint8_t monoBlinkingAttr = 0x9A;

// A colour adapter in video mode 2 (colour burst off), where the yellow
// foreground of the title screen stays on the black background.
inline constexpr uint8_t mode2NormalAttr = 0x0E;
inline constexpr uint8_t mode2HighlightAttr = 0x4E;

}  // namespace tav::test
