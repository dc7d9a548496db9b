// The Code 39 table against the character table of ISO/IEC 16388, written
// here as that table gives it: five bars and four spaces, 1 wide, 0 narrow.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "subsystems/barcode/code39_table.h"

namespace tav {
namespace {

struct StandardCharacter {
    char character;
    const char* bars;    // B1..B5
    const char* spaces;  // S1..S4
};

const StandardCharacter standardTable[] = {
    {'1', "10001", "0100"}, {'2', "01001", "0100"}, {'3', "11000", "0100"}, {'4', "00101", "0100"},
    {'5', "10100", "0100"}, {'6', "01100", "0100"}, {'7', "00011", "0100"}, {'8', "10010", "0100"},
    {'9', "01010", "0100"}, {'0', "00110", "0100"}, {'A', "10001", "0010"}, {'B', "01001", "0010"},
    {'C', "11000", "0010"}, {'D', "00101", "0010"}, {'E', "10100", "0010"}, {'F', "01100", "0010"},
    {'G', "00011", "0010"}, {'H', "10010", "0010"}, {'I', "01010", "0010"}, {'J', "00110", "0010"},
    {'K', "10001", "0001"}, {'L', "01001", "0001"}, {'M', "11000", "0001"}, {'N', "00101", "0001"},
    {'O', "10100", "0001"}, {'P', "01100", "0001"}, {'Q', "00011", "0001"}, {'R', "10010", "0001"},
    {'S', "01010", "0001"}, {'T', "00110", "0001"}, {'U', "10001", "1000"}, {'V', "01001", "1000"},
    {'W', "11000", "1000"}, {'X', "00101", "1000"}, {'Y', "10100", "1000"}, {'Z', "01100", "1000"},
    {'-', "00011", "1000"}, {'.', "10010", "1000"}, {' ', "01010", "1000"}, {'*', "00110", "1000"},
    {'$', "00000", "1110"}, {'/', "00000", "1101"}, {'+', "00000", "1011"}, {'%', "00000", "0111"},
};

Code39Table loaded() {
    Code39Table table;
    table.loadCode39Table();
    return table;
}

TEST(Code39Table, EveryCharacterHasTheStandardsElementsBarFirstAndANarrowGap) {
    const Code39Table table = loaded();
    for (const auto& c : standardTable) {
        std::string expected;
        for (int i = 0; i < 5; ++i) {
            expected += c.bars[i];
            if (i < 4) expected += c.spaces[i];
        }
        expected += '0';
        EXPECT_EQ(table.patternFor(static_cast<uint8_t>(c.character)), expected) << "character '" << c.character << "'";
    }
}

TEST(Code39Table, SampleEntries) {
    const Code39Table table = loaded();
    EXPECT_EQ(table.patternFor(32), "0110001000");
    EXPECT_EQ(table.patternFor(36), "0101010000");
    EXPECT_EQ(table.patternFor(42), "0100101000");
    EXPECT_EQ(table.patternFor(45), "0100001010");
    EXPECT_EQ(table.patternFor(48), "0001101000");
    EXPECT_EQ(table.patternFor(49), "1001000010");
    EXPECT_EQ(table.patternFor(65), "1000010010");
    EXPECT_EQ(table.patternFor(90), "0110100000");
}

TEST(Code39Table, TheFifteenUnencodedCodesAreEmpty) {
    const Code39Table table = loaded();
    for (int code : {33, 34, 35, 38, 39, 40, 41, 44, 58, 59, 60, 61, 62, 63, 64}) {
        EXPECT_EQ(table.patternFor(code), "") << code;
    }
}

TEST(Code39Table, FortyFourEntriesOfTenWithThreeWideElements) {
    const Code39Table table = loaded();
    std::set<std::string> distinct;
    int nonEmpty = 0;
    for (int code = 32; code <= 90; ++code) {
        const std::string& p = table.patternFor(code);
        if (p.empty()) continue;
        ++nonEmpty;
        distinct.insert(p);
        ASSERT_EQ(p.size(), 10u) << code;
        EXPECT_EQ(p.back(), '0') << code;
        EXPECT_EQ(std::count(p.begin(), p.begin() + 9, '1'), 3) << code;
    }
    EXPECT_EQ(nonEmpty, 44);
    EXPECT_EQ(distinct.size(), 44u);
}

TEST(Code39Table, OutsideTheRangeAndBeforeLoadingThereIsNoPattern) {
    const Code39Table table = loaded();
    for (int code : {0, 31, 91, 97, 122, 255}) EXPECT_EQ(table.patternFor(code), "") << code;
    EXPECT_EQ(Code39Table{}.patternFor(65), "");
}

TEST(Code39Table, LoadingAgainGivesTheSameTable) {
    Code39Table table = loaded();
    const Code39Table once = table;
    table.loadCode39Table();
    for (int code = 32; code <= 90; ++code) EXPECT_EQ(table.patternFor(code), once.patternFor(code));
}

}  // namespace
}  // namespace tav
