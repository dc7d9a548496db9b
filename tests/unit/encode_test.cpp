// The check of a framed product code: what is folded, what is refused and
// which character is named.
#include <gtest/gtest.h>

#include <string>

#include "subsystems/barcode/code39_encode.h"
#include "subsystems/barcode/code39_table.h"
#include "tests/support/code39_standard.h"

namespace tav {
namespace {

// encodeProductCode looks characters up in the table it is given, and an unloaded table has no
// patterns, so loading has to come first.
Code39Table loaded() {
    Code39Table table;
    table.loadCode39Table();
    return table;
}

// The standard's elements of each character with the gap after it; lower-case
// letters as their capitals.
std::string standardPatternOf(std::string_view code) {
    std::string pattern;
    // 'a' is 97 and 'A' is 65, so subtracting 32 gives the capital. The expected pattern is built
    // from the standard's elements and never from the table under test.
    for (char c : code) pattern += test::elementsOf(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) + "0";
    return pattern;
}

TEST(EncodeProductCode, FramedCodeIsTheEntriesInOrder) {
    const EncodeResult r = encodeProductCode("*123*", loaded());
    ASSERT_TRUE(r.encoded());
    EXPECT_EQ(r.barPattern, standardPatternOf("*") + standardPatternOf("1") + standardPatternOf("2") +
                                standardPatternOf("3") + standardPatternOf("*"));
}

// Compares the two encodings with each other, then checks the length: five characters, stars
// included, of ten elements each make 50.
TEST(EncodeProductCode, LowerCaseLettersEncodeAsUpperCase) {
    const Code39Table table = loaded();
    const EncodeResult lower = encodeProductCode("*abz*", table);
    ASSERT_TRUE(lower.encoded());
    EXPECT_EQ(lower.barPattern, encodeProductCode("*ABZ*", table).barPattern);
    EXPECT_EQ(lower.barPattern.size(), 50u);
}

struct AcceptedCase {
    const char* name;
    std::string code;
};

class Accepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(Accepted, EncodesTenElementsPerCharacter) {
    const std::string& code = GetParam().code;
    const EncodeResult r = encodeProductCode(code, loaded());
    ASSERT_TRUE(r.encoded());
    EXPECT_EQ(r.barPattern, standardPatternOf(code));
    EXPECT_EQ(r.barPattern.size(), 10 * code.size());
}

// The encoder treats the star as an ordinary character. One in the middle or one on its own is
// encoded without complaint, so framing the code is left to the caller. FiftyTwo is a long code,
// 520 elements in all.
INSTANTIATE_TEST_SUITE_P(Codes, Accepted,
                         ::testing::Values(AcceptedCase{"Specials", "* $%+-./*"},
                                           AcceptedCase{"StarInTheMiddle", "*12*34*"},
                                           AcceptedCase{"Digits", "*0123456789*"},
                                           AcceptedCase{"AllLetters", "*ABCDEFGHIJKLMNOPQRSTUVWXYZ*"},
                                           AcceptedCase{"AllLowerCase", "*abcdefghijklmnopqrstuvwxyz*"},
                                           AcceptedCase{"OneStar", "*"},
                                           AcceptedCase{"FiftyTwo", "*" + std::string(50, '7') + "*"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    std::string name;
    std::string code;
    // Unsigned, so that codes from 128 up compare as 128 to 255 even where char is signed.
    uint8_t named;
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

// One bad character refuses the whole code. In "*A!B#C@*" the "!" is named and the later ones are
// not, and the pattern is empty, without the elements of the characters before it.
TEST_P(Refused, NamesTheFirstRefusedCharacterUnchanged) {
    const EncodeResult r = encodeProductCode(GetParam().code, loaded());
    EXPECT_FALSE(r.encoded());
    EXPECT_EQ(r.illegalCharacter, GetParam().named);
    EXPECT_EQ(r.barPattern, "");
}

std::vector<RefusedCase> refusedCases() {
    // Control0 expects 0 as the character named, so a zero illegalCharacter does not mean success;
    // encoded() has to be asked. Its code is joined from pieces because a literal would end at the
    // zero byte. Control31 is split in two since "\x1f2" would be read as one longer hex escape.
    std::vector<RefusedCase> cases{
        {"HashFourth", "*12#4*", '#'},
        {"FirstOfSeveral", "*A!B#C@*", '!'},
        {"AfterLowerCase", "*ab,c*", ','},
        {"Control0", std::string("*1") + '\0' + "2*", 0},
        {"Control9", "*1\t2*", 9},
        {"Control31",
         "*1\x1f"
         "2*",
         31},
        {"Delete127", "*1\x7f*", 127},
        {"Code128", "*1\x80*", 128},
        {"Code200", "*1\xc8*", 200},
        {"Code255", "*1\xff*", 255},
    };
    // The fifteen codes without an entry between 32 and 90, then the printable ones on both sides
    // of the lower-case letters. 97 to 122 are missing because they are folded to capitals and
    // accepted. Each sits after "*AB", so valid characters come before and after it.
    for (int c :
         {33, 34, 35, 38, 39, 40, 41, 44, 58, 59, 60, 61, 62, 63, 64, 91, 92, 93, 94, 95, 96, 123, 124, 125, 126}) {
        cases.push_back(
            {"Code" + std::to_string(c), std::string("*AB") + static_cast<char>(c) + "CD*", static_cast<uint8_t>(c)});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Codes, Refused, ::testing::ValuesIn(refusedCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tav
