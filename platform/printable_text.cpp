/*
 * Escapes text byte by byte, so a multibyte UTF-8 character becomes several \xNN groups.
 */
#include "platform/printable_text.h"

namespace tav {

std::string printableText(std::string_view text, std::string_view backslashed) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, so that c >> 4 stays within 0 to 15: byte C3h gives \xc3, not a negative
        // index.
        const auto c = static_cast<unsigned char>(ch);
        if (backslashed.find(ch) != std::string_view::npos) {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace tav
