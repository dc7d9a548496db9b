#pragma once
// Code page 437, the character set of the screen and the printer, and its
// Unicode form for the terminal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tav::cp437 {

// The character shown for a code, including the glyphs of codes 1 to 31 and
// 127 (smiley, hearts, arrows ...). Code 0 gives U+0000.
char32_t toUnicode(uint8_t code);

// The code of a typed character: printable ASCII as itself, the other
// characters of the code page by their code (with a few look-alikes such as
// Greek beta for 0xE1). Nothing for characters the code page lacks, and
// nothing for the glyphs of the control codes 1 to 31 and 127, so that a
// typed arrow never turns into Escape or a note into Enter.
std::optional<uint8_t> fromUnicode(char32_t character);

// The text in UTF-8, code 0 as a blank.
std::string toUtf8(std::string_view text);

void appendUtf8(std::string& out, char32_t character);

// UTF-8 text in the code page, for the screen: each character by
// fromUnicode, '?' for one the code page lacks, for a control character
// and for every byte that does not begin a well-formed sequence.
std::string fromUtf8(std::string_view text);

}  // namespace tav::cp437
