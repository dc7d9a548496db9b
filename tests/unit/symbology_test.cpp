// The symbologies of rendered labels: the setting's names, the GTIN check
// digit, the encoder's modules against the standards' published examples,
// and the codes a symbology refuses, in words.
#include <gtest/gtest.h>

#include <string>

#include "subsystems/symbology/gtin.h"
#include "subsystems/symbology/symbol_modules.h"
#include "subsystems/symbology/symbology_name.h"
#include "tests/support/code39_standard.h"

namespace tav::symbology {
namespace {

// The names match letter for letter: "EAN13" differs only in case and "ean-13" only by its hyphen,
// and both give nullopt, as the empty string does.
TEST(SymbologyChoice, NamesAndRefusal) {
    const struct {
        const char* value;
        std::optional<SymbologyChoice> choice;
    } cases[] = {
        {"auto", SymbologyChoice::automatic},
        {"code39", SymbologyChoice::code39},
        {"ean13", SymbologyChoice::ean13},
        {"upca", SymbologyChoice::upca},
        {"ean8", SymbologyChoice::ean8},
        {"code128", SymbologyChoice::code128},
        {"qr", SymbologyChoice::qr},
        {"EAN13", std::nullopt},
        {"ean-13", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseSymbologyChoice(c.value), c.choice) << c.value;
    // The automatic choice names no single symbology, so it yields nullopt; a caller must be ready
    // for that before using the value.
    EXPECT_EQ(fixedSymbology(SymbologyChoice::automatic), std::nullopt);
    EXPECT_EQ(fixedSymbology(SymbologyChoice::upca), Symbology::upca);
    // The whole message is compared, so a symbology added to the accepted names changes this text
    // too.
    EXPECT_EQ(symbologyChoiceProblem("TAVOMIRE_SYMBOLOGY", "ean"),
              "TAVOMIRE_SYMBOLOGY=\"ean\" is not understood: it accepts auto, code39, ean13, upca, ean8, code128 or "
              "qr.");
}

TEST(GtinCheckDigit, WeightsThreeAndOneFromTheRight) {
    // From the right, the digits 3, 3, 3, 8, 6, 0 weigh three (69) and 9, 3, 1, 3, 0, 4 weigh one
    // (20); 89 needs 1 to reach the next ten.
    EXPECT_EQ(gtinCheckDigit("400638133393"), 1);
    EXPECT_EQ(gtinCheckDigit("03600029145"), 2);
    // Seven digits, so the leading 9 weighs three here, while in a twelve digit body the leading
    // digit weighs one: 3 x 24 + 14 = 86 asks for 4. Counting weights from the left would break
    // one of the two.
    EXPECT_EQ(gtinCheckDigit("9638507"), 4);
    EXPECT_EQ(gtinCheckDigit("12A"), std::nullopt);
    // The twelve digits "400638133393" fail even when read as a UPC-A: 40063813339 sums to 80 and
    // asks for 0, not 3. "1234567" has seven digits, one short of an EAN-8.
    const struct {
        const char* code;
        bool valid;
    } cases[] = {{"4006381333931", true}, {"4006381333932", false}, {"036000291452", true},  {"036000291453", false},
                 {"96385074", true},      {"96385075", false},      {"400638133393", false}, {"1234567", false}};
    for (const auto& c : cases) EXPECT_EQ(isValidGtin(c.code), c.valid) << c.code;
}

// EAN-13's symbol characters as GS1 publishes them: set A (odd parity), set
// B its mirror of C, set C the complement of A; the leading digit picks A or B
// for the left half.
std::string eanModules(const std::string& digits) {
    const char* setA[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                          "0110001", "0101111", "0111011", "0110111", "0001011"};
    // Indexed by the leading digit of a 13 digit code: 4 gives ABAABB, so the second, fifth and
    // sixth digits of the left half come from set B.
    const char* parities[] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                              "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
    // Swaps dark and light in the set A pattern: 0 turns from 0001101 into 1110010.
    auto setC = [&](int d) {
        std::string c = setA[d];
        for (char& m : c) m = m == '1' ? '0' : '1';
        return c;
    };
    // Reads set C backwards: 0 turns from 1110010 into 0100111. The string is kept in a variable
    // because rbegin and rend must come from the same object.
    auto setB = [&](int d) {
        const std::string c = setC(d);
        return std::string(c.rbegin(), c.rend());
    };
    // Only 8 or 13 plain digits may come in: any other length is cut as if it were 13, and the
    // characters index the tables unchecked.
    const bool eight = digits.size() == 8;
    const std::string parity = eight ? "AAAA" : parities[digits[0] - '0'];
    // The leading digit of 13 is not drawn itself; it shows only in the parity, so the left half
    // starts at index 1. An EAN-8 draws all its digits, four on each side.
    const std::string left = eight ? digits.substr(0, 4) : digits.substr(1, 6);
    const std::string right = eight ? digits.substr(4) : digits.substr(7);
    // Three modules of guard at each end and five in the middle: 3 + 42 + 5 + 42 + 3 = 95 for 13
    // digits, 3 + 28 + 5 + 28 + 3 = 67 for 8.
    std::string out = "101";
    for (size_t i = 0; i < left.size(); ++i) out += parity[i] == 'A' ? setA[left[i] - '0'] : setB(left[i] - '0');
    out += "01010";
    for (char d : right) out += setC(d - '0');
    return out + "101";
}

// One row as text, '1' for a dark module, so that a failed comparison prints both patterns. Row 0
// is the default because a linear symbol has a single row.
std::string modulesOf(const SymbolModules& m, int row = 0) {
    std::string out;
    for (int x = 0; x < m.width; ++x) out += m.darkAt(x, row) ? '1' : '0';
    return out;
}

TEST(SymbolModules, PublishedGtinExamples) {
    // The UPC-A row expects the EAN-13 pattern of the same code with a 0 in front: parity AAAAAA,
    // hence a left half wholly in set A.
    const struct {
        const char* code;
        Symbology symbology;
        std::string expected;
    } cases[] = {
        {"4006381333931", Symbology::ean13, eanModules("4006381333931")},
        {"036000291452", Symbology::upca, eanModules("0036000291452")},
        {"96385074", Symbology::ean8, eanModules("96385074")},
    };
    for (const auto& c : cases) {
        const EncodedSymbol e = encodeSymbol(c.code, c.symbology);
        ASSERT_TRUE(e.encoded) << c.code << ": " << e.refusal;
        EXPECT_EQ(e.modules.rows, 1);
        EXPECT_EQ(modulesOf(e.modules), c.expected) << c.code;
    }
}

TEST(SymbolModules, Code39ByTheStandardsTable) {
    const EncodedSymbol e = encodeSymbol("CODE-39 $1", Symbology::code39);
    ASSERT_TRUE(e.encoded) << e.refusal;
    // Narrow and wide from the runs: the standard's elements, start and stop
    // '*', no check character.
    std::string expected;
    // The "0" is the narrow gap between two characters. None follows the stop character, so the
    // last one is taken off again.
    for (char c : std::string("*CODE-39 $1*")) expected += test::elementsOf(c) + "0";
    expected.pop_back();
    std::string got;
    const std::vector<int> runs = moduleRuns(e.modules, 0);
    // A run of one module counts as narrow and a longer one as wide, so the test leaves the width
    // of the wide elements open.
    for (int run : runs) got += run > 1 ? '1' : '0';
    EXPECT_EQ(got, expected);
}

TEST(SymbolModules, Code128AndQrShapes) {
    // Code 128: digits in pairs (set C): start C, 3 characters, check, stop.
    const EncodedSymbol digits = encodeSymbol("123456", Symbology::code128);
    ASSERT_TRUE(digits.encoded) << digits.refusal;
    const std::string m = modulesOf(digits.modules);
    // Start, three pairs and check take 11 modules each and the stop 13, 68 in all; six digits
    // coded singly would be wider.
    EXPECT_EQ(m.size(), 11u * 5 + 13);
    EXPECT_EQ(m.substr(0, 11), "11010011100");            // start C
    EXPECT_EQ(m.substr(m.size() - 13), "1100011101011");  // stop
    const EncodedSymbol letters = encodeSymbol("Code 128", Symbology::code128);
    ASSERT_TRUE(letters.encoded);
    EXPECT_EQ(modulesOf(letters.modules).substr(0, 11), "11010010000");  // start B
    // Eight characters, the space among them, with start and check make ten of 11 modules, plus
    // the stop: 123. The three digits at the end are not paired.
    EXPECT_EQ(letters.modules.width, 11 * (8 + 2) + 13);
    // QR: version 1 for a short code, the finder pattern in its corner.
    const EncodedSymbol qr = encodeSymbol("01234567", Symbology::qr);
    ASSERT_TRUE(qr.encoded);
    EXPECT_EQ(qr.modules.width, 21);
    EXPECT_EQ(qr.modules.rows, 21);
    // The top edge of the finder is seven dark modules and the eighth is its light separator.
    // Masking leaves finders alone, so this holds for other data as well.
    EXPECT_EQ(modulesOf(qr.modules, 0).substr(0, 8), "11111110");
    // Two rows down the pattern cuts through the ring and the three module centre: dark, light,
    // three dark, light, dark, then the separator.
    EXPECT_EQ(modulesOf(qr.modules, 2).substr(0, 8), "10111010");
}

TEST(SymbolModules, RefusalsInWords) {
    // The refusal names the first character that does not fit: "abc" is refused for its 'a'. Bytes
    // outside ASCII are written as \xc3 and the like, so the message itself stays ASCII.
    const struct {
        const char* code;
        Symbology symbology;
        const char* words;
    } cases[] = {
        {"4006381333932", Symbology::ean13,
         "\"4006381333932\" is not an EAN-13 code: its check digit is 2, the digits before it ask for 1"},
        {"400638133393", Symbology::ean13, "EAN-13 holds 13 digits, its check digit the last; \"400638133393\" has 12"},
        {"03600029145A", Symbology::upca, "UPC-A holds digits only; \"03600029145A\" has 'A'"},
        {"96385075", Symbology::ean8,
         "\"96385075\" is not an EAN-8 code: its check digit is 5, the digits before it ask for 4"},
        {"A@B", Symbology::code39, "Code 39 holds digits, capital letters, space and - . $ / + %; \"A@B\" has '@'"},
        {"abc", Symbology::code39, "Code 39 holds digits, capital letters, space and - . $ / + %; \"abc\" has 'a'"},
        {"CAF\xc3\x89", Symbology::code128,
         "Code 128 holds the ASCII characters from space to ~; \"CAF\\xc3\\x89\" has a character outside ASCII"},
        {"", Symbology::qr, "an empty code holds no QR Code symbol"},
    };
    for (const auto& c : cases) {
        const EncodedSymbol e = encodeSymbol(c.code, c.symbology);
        EXPECT_FALSE(e.encoded) << c.code;
        EXPECT_EQ(e.refusal, c.words);
    }
}

}  // namespace
}  // namespace tav::symbology
