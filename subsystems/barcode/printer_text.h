#pragma once
// Text that goes to the printer as text. A text line comes from the keyboard
// or from a product record that any program may have written; its bytes 0 to
// 31 and 127 would reach the printer as commands (ESC @ resets it, FF ejects
// the paper, ESC E changes the font in the middle of a label), so each prints
// as a space. The screen shows the same text with its glyphs.
#include <string>
#include <string_view>

namespace tav {

std::string withControlBytesAsSpaces(std::string_view text);

}  // namespace tav
