#pragma once
// Outside text (a setting, a path, a line of a file) as a message can show it
// on a terminal: every byte that is not printable ASCII is written as \xHH,
// so no escape sequence, control byte or stray C1 character in the input can
// act on the terminal the message is read on.
#include <cstddef>
#include <string>
#include <string_view>

namespace tav {

namespace messageText {

// Appends `text` with bytes below 0x20 and from 0x7F escaped as \xHH; with
// `quoting`, also " and \ as \" and \\.
inline void appendEscaped(std::string& out, std::string_view text, bool quoting) {
    static constexpr char hex[] = "0123456789abcdef";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (quoting && (c == '"' || c == '\\')) {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
}

}  // namespace messageText

// The text itself, with every byte outside printable ASCII escaped: for a
// whole message line whose parts may come from outside. Text that has been
// through it, or through quotedForMessage, comes back unchanged.
inline std::string withControlBytesEscaped(std::string_view text) {
    std::string out;
    messageText::appendEscaped(out, text, false);
    return out;
}

// The value in double quotes, escaped as above (and " and \ too), cut after
// `longest` bytes with "...": for quoting one piece of outside input.
inline std::string quotedForMessage(std::string_view value, size_t longest = 40) {
    std::string out = "\"";
    messageText::appendEscaped(out, value.substr(0, longest), true);
    if (value.size() > longest) out += "...";
    return out + "\"";
}

}  // namespace tav
