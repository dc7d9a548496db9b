/*
 * Checks the conversions between code page 437 bytes, Unicode code points and UTF-8, in both
 * directions. Fixed pairs pin down single codes, and a walk over all 256 catches a character given
 * twice. The way back from typed characters has tests of its own, because it refuses some
 * characters that toUnicode gives out and accepts look-alikes that it does not. No test leaves
 * state for another, so their order does not matter.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace tav {
namespace {

struct KnownCode {
    uint8_t code;
    char32_t unicode;
};

// Codes the program's screens use, and the edges of every block of the table.
constexpr KnownCode knownCodes[] = {
    {0x00, 0x0000}, {0x01, 0x263A}, {0x02, 0x263B}, {0x03, 0x2665}, {0x07, 0x2022}, {0x08, 0x25D8}, {0x0A, 0x25D9},
    {0x0D, 0x266A}, {0x0F, 0x263C}, {0x10, 0x25BA}, {0x13, 0x203C}, {0x14, 0x00B6}, {0x15, 0x00A7}, {0x18, 0x2191},
    {0x19, 0x2193}, {0x1A, 0x2192}, {0x1B, 0x2190}, {0x1C, 0x221F}, {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 0x0041},
    {0x7E, 0x007E}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x81, 0x00FC}, {0x9E, 0x20A7}, {0x9F, 0x0192}, {0xA9, 0x2310},
    {0xB0, 0x2591}, {0xB3, 0x2502}, {0xBA, 0x2551}, {0xBB, 0x2557}, {0xBC, 0x255D}, {0xC4, 0x2500}, {0xC8, 0x255A},
    {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDA, 0x250C}, {0xD9, 0x2518}, {0xBF, 0x2510}, {0xC0, 0x2514}, {0xDB, 0x2588},
    {0xDD, 0x258C}, {0xDF, 0x2580}, {0xE0, 0x03B1}, {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xEA, 0x03A9}, {0xF9, 0x2219},
    {0xFA, 0x00B7}, {0xFB, 0x221A}, {0xFC, 0x207F}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
};

TEST(Cp437, KnownCodePoints) {
    // The cast to int makes the message show a number; a uint8_t would be streamed as a raw
    // character.
    for (const auto& k : knownCodes) EXPECT_EQ(cp437::toUnicode(k.code), k.unicode) << "code " << int(k.code);
}

TEST(Cp437, EveryCodeHasItsOwnCharacter) {
    std::set<char32_t> seen;
    for (int code = 0; code < 256; ++code) {
        const char32_t u = cp437::toUnicode(static_cast<uint8_t>(code));
        EXPECT_TRUE(seen.insert(u).second) << "code " << code << " repeats U+" << std::hex << uint32_t(u);
        // Code 0 is exempt because it maps to U+0000, as the table above has it.
        if (code != 0) {
            EXPECT_GE(u, 0x20u) << "code " << code << " would reach the terminal as a control";
        }
    }
}

TEST(Cp437, TypedCharactersOfTheCodePageComeBackAsTheirCode) {
    for (int code = 0x20; code < 256; ++code) {
        // 0x7F shows as U+2302, which fromUnicode refuses, so it has no way back. The loop starts
        // at 0x20 for the same reason: 0x1B shows as U+2190, also refused.
        if (code == 0x7F) continue;
        EXPECT_EQ(cp437::fromUnicode(cp437::toUnicode(static_cast<uint8_t>(code))), code) << "code " << code;
    }
}

// Having a glyph in the code page is not enough: U+266A is what 0x0D shows as, yet typing it must
// not act as Enter.
TEST(Cp437, TypedCharactersWithoutACodeOrThatWouldBeControlsAreDropped) {
    for (char32_t c : {char32_t(0x2190) /* arrow: Escape's glyph */, char32_t(0x266A) /* Enter's glyph */,
                       char32_t(0x25D8) /* Backspace's glyph */, char32_t(0x2302), char32_t(0x263A), char32_t(0x0009),
                       char32_t(0x001B), char32_t(0x007F), char32_t(0x0080), char32_t(0x20AC) /* euro */,
                       char32_t(0x4E2D), char32_t(0x1F600)}) {
        EXPECT_FALSE(cp437::fromUnicode(c).has_value()) << "U+" << std::hex << uint32_t(c);
    }
}

// These do not round-trip: U+03B2 goes in as 0xE1, but toUnicode(0xE1) is U+00DF.
TEST(Cp437, LookAlikesOfTheGreekLetters) {
    EXPECT_EQ(cp437::fromUnicode(0x03B2), 0xE1);  // beta
    EXPECT_EQ(cp437::fromUnicode(0x03BC), 0xE6);  // mu
    EXPECT_EQ(cp437::fromUnicode(0x2126), 0xEA);  // ohm
}

TEST(Cp437, Utf8OfScreenText) {
    EXPECT_EQ(cp437::toUtf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
    // The explicit length 3 carries the NUL through; from the pointer alone the string would end
    // after "A". The NUL comes out as a space.
    EXPECT_EQ(cp437::toUtf8(std::string("A\0\x19", 3)), "A \u2193");
    EXPECT_EQ(cp437::toUtf8("->  Error #: 61 - L"), "->  Error #: 61 - L");
    std::string wide;
    cp437::appendUtf8(wide, 0x1F600);
    EXPECT_EQ(wide, "\xF0\x9F\x98\x80");
}

// The words of the labels' layout (UTF-8) on the screen.
TEST(Cp437, ScreenTextOfUtf8) {
    // The literal with \x01 is split before its "b", which would otherwise be read as another hex
    // digit of the escape.
    const struct {
        std::string utf8;
        // Bytes of the code page, not UTF-8, and not always one for each character: the ellipsis
        // becomes three dots.
        std::string shown;
    } cases[] = {
        {"printed as \"PRIX \u00A3 1.95\u2026\"", "printed as \"PRIX \x9C 1.95...\""},
        {"caf\u00E9 \u2554", "caf\x82 \xC9"},
        {"\u20AC 2", "? 2"},  // no euro sign in the code page
        {"a\x01"
         "b\x7F",
         "a?b?"},                                 // no control characters
        {"\xC3 \xE2\x82 \xFF \x80", "? ?? ? ?"},  // each byte of a cut sequence, and stray ones
        {"\xF0\x9F\x98\x80", "?"},                // a whole sequence, one character
    };
    for (const auto& c : cases) EXPECT_EQ(cp437::fromUtf8(c.utf8), c.shown) << c.utf8;
}

}  // namespace
}  // namespace tav
