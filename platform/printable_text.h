#pragma once
// Outside text (a setting's value, a path) as it can stand in a message.
#include <string>
#include <string_view>

namespace tav {

// Printable ASCII as it is, every other byte as \xNN, and each character of
// `backslashed` after a backslash; no message then carries a control sequence.
std::string printableText(std::string_view text, std::string_view backslashed = {});

}  // namespace tav
