/*
 * Converts text between code page 437, Unicode and UTF-8. Outward, each byte becomes a code point
 * by table and is then encoded; inward, the UTF-8 is decoded here and each code point is looked up
 * in the same high table. The two directions are not mirror images: codes 1 to 31 and 127 have
 * glyphs going out, but those glyphs find no code coming back.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tav::cp437 {

namespace {

// Codes 0 to 31: NUL and the glyphs of the control codes.
constexpr std::array<char32_t, 32> lowGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

// Codes 128 to 255.
constexpr std::array<char32_t, 128> highGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Characters people type for the same code-page letter.
constexpr std::array<std::pair<char32_t, uint8_t>, 7> lookAlikes = {{
    {0x03B2, 0xE1},  // Greek small beta: sharp s
    {0x03BC, 0xE6},  // Greek small mu: micro sign
    {0x2126, 0xEA},  // ohm sign: Omega
    {0x2211, 0xE4},  // n-ary summation: Sigma
    {0x2208, 0xEE},  // element of: epsilon
    {0x2205, 0xED},  // empty set: phi
    {0x03D5, 0xED},  // phi symbol: phi
}};

}  // namespace

char32_t toUnicode(uint8_t code) {
    if (code < 0x20) return lowGlyphs[code];
    // 127 needs its own test ahead of the ASCII range, because it shows a glyph and is not itself.
    // Above it the table index is the code less 0x80: 0xE1 reads entry 0x61, U+00DF.
    if (code == 0x7F) return 0x2302;
    if (code < 0x80) return code;
    return highGlyphs[code - 0x80];
}

std::optional<uint8_t> fromUnicode(char32_t character) {
    if (character >= 0x20 && character < 0x7F) return static_cast<uint8_t>(character);
    // Turns away the control characters 0 to 0x1F and 0x7F to 0x9F. Nothing in the tables is lost,
    // as their lowest entry is U+00A0.
    if (character < 0xA0) return std::nullopt;
    for (size_t i = 0; i < highGlyphs.size(); ++i) {
        // The position gives the code: U+00E9 stands at index 2, so it becomes 0x82.
        if (highGlyphs[i] == character) return static_cast<uint8_t>(0x80 + i);
    }
    // Reached only when the code page has no exact match, so a look-alike cannot displace a real
    // entry.
    for (const auto& [look, code] : lookAlikes) {
        if (look == character) return code;
    }
    return std::nullopt;
}

// The lead byte carries the length and the top bits, and each further byte carries six bits under
// the mark 10. U+00E9 gives C3 A9; U+2588 gives E2 96 88.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string toUtf8(std::string_view text) {
    std::string out;
    // Only a first estimate: a code from the tables can take up to three bytes.
    out.reserve(text.size());
    for (char ch : text) {
        const auto code = static_cast<uint8_t>(ch);
        appendUtf8(out, code == 0 ? U' ' : toUnicode(code));
    }
    return out;
}

std::string fromUtf8(std::string_view text) {
    std::string out;
    // Enough for the whole result, since no step writes more bytes than it reads; even the
    // ellipsis is three bytes in and three dots out.
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<uint8_t>(text[at]);
        // The leading one bits give the length. A continuation byte (10xxxxxx) or a byte from 0xF8
        // up cannot begin a sequence and gets 0.
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool wellFormed = length > 0 && at + length <= text.size();
        for (size_t i = 1; wellFormed && i < length; ++i) {
            const auto next = static_cast<uint8_t>(text[at + i]);
            wellFormed = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // After a bad sequence only one byte is skipped, so a good character behind it survives:
        // E2 41 gives "?A".
        at += wellFormed ? length : 1;
        if (!wellFormed) {
            out.push_back('?');
        } else if (c == U'\u2026') {
            out += "...";  // the ellipsis of a text line cut
        } else {
            const auto code = c >= 0x20 && c != 0x7F ? fromUnicode(c) : std::nullopt;
            out.push_back(code ? static_cast<char>(*code) : '?');
        }
    }
    return out;
}

}  // namespace tav::cp437
