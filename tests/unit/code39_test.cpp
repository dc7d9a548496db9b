// The Code 39 table against the character table of ISO/IEC 16388 (in
// tests/support/code39_standard.h, written as that table gives it: five bars
// and four spaces, 1 wide, 0 narrow).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "subsystems/barcode/code39_table.h"
#include "tests/support/code39_standard.h"

namespace tav {
namespace {

Code39Table loaded() {
    Code39Table table;
    table.loadCode39Table();
    return table;
}

// The standard's table gives nine elements. The program's entry adds a tenth, the narrow space
// that parts a character from the next, hence the "0" at the end.
TEST(Code39Table, EveryCharacterHasTheStandardsElementsBarFirstAndANarrowGap) {
    const Code39Table table = loaded();
    for (const auto& c : test::code39Standard) {
        EXPECT_EQ(table.patternFor(static_cast<uint8_t>(c.character)), test::elementsOf(c.character) + "0")
            << "character '" << c.character << "'";
    }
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
    // The 59 codes from 32 to 90, less the fifteen empty ones, leave 44 entries.
    for (int code = 32; code <= 90; ++code) {
        const std::string p(table.patternFor(code));
        if (p.empty()) continue;
        ++nonEmpty;
        // Two characters sharing a pattern could not be told apart when read, so the set must end
        // as large as the count.
        distinct.insert(p);
        ASSERT_EQ(p.size(), 10u) << code;
        EXPECT_EQ(p.back(), '0') << code;
        // Counts the first nine elements alone, leaving out the gap.
        EXPECT_EQ(std::count(p.begin(), p.begin() + 9, '1'), 3) << code;
    }
    EXPECT_EQ(nonEmpty, 44);
    EXPECT_EQ(distinct.size(), 44u);
}

// 31 and 91 are the neighbours of the range. 97 and 122 show that the table does not fold lower
// case; encodeProductCode has to do that before its lookup.
TEST(Code39Table, OutsideTheRangeAndBeforeLoadingThereIsNoPattern) {
    const Code39Table table = loaded();
    for (int code : {0, 31, 91, 97, 122, 255}) EXPECT_EQ(table.patternFor(code), "") << code;
    EXPECT_EQ(Code39Table{}.patternFor(65), "");
}

}  // namespace
}  // namespace tav
