// The title screen, the main menu and the program's exit, driven through the
// headless platform.
#include <gtest/gtest.h>

#include "platform/key_event.h"
#include "tests/support/program_harness.h"
#include "tests/support/screen_attributes.h"

namespace tav {
namespace {

using namespace test;

TEST(TitleScreen, CellByCell) {
    ProgramHarness h;
    h.start();
    const std::string bars =
        "\xB3 \xB3\xDB \xDB\xB3\xDB\xB3\xB3 \xB3\xDB\xB3\xDB \xDB\xB3 \xB3\xB3\xDB\xB3 \xDB\xB3\xB3 \xB3\xB3\xDB \xDB "
        "\xDB"
        " \xDB\xB3 \xB3\xB3\xDB \xDB \xB3\xB3\xB3\xB3\xDB \xB3\xDB\xB3\xB3 \xB3\xDB \xDB\xB3";
    for (int r = 10; r <= 20; ++r) EXPECT_EQ(h.text(r, 9, 61), bars) << r;
    EXPECT_EQ(h.text(21, 9, 13), "D A V - U 3 9");
    EXPECT_EQ(h.text(9, 9, 37), "C o d e  39  L a b e l  P r o g r a m");
    EXPECT_EQ(h.text(2, 11, 57), "\xC9" + std::string(55, '\xCD') + "\xBB");
    EXPECT_EQ(h.text(3, 11, 57), "\xBA         * * *   D I Z O V I Z E  1.0   * * *          \xBA");
    EXPECT_EQ(h.text(4, 11, 57), "\xBA" + std::string(55, ' ') + "\xBA");
    EXPECT_EQ(h.text(5, 11, 57), "\xBA              Press Any Key To Continue                \xBA");
    EXPECT_EQ(h.text(6, 11, 57), "\xC8" + std::string(55, '\xCD') + "\xBC");
    // Every one of the 2000 cells is checked, so a stray attribute outside the texts above is
    // caught as well. The name box is rows 2 to 6 and columns 11 to 67, 57 cells wide. ASSERT
    // stops at the first wrong cell instead of reporting up to 2000.
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            bool box = r >= 2 && r <= 6 && c >= 11 && c <= 67;
            ASSERT_EQ(h.cell(r, c).attribute, box ? highlightAttr : normalAttr) << r << "," << c;
        }
    }
}

TEST(TitleScreen, AnExtendedKeyEndsTheWaitAndTheMenuFollows) {
    ProgramHarness h;
    h.start();
    // An extended key carries a scan code and no character, so the wait must not look for a
    // character alone.
    h.type("<F1>");
    h.settle();
    EXPECT_EQ(h.text(10, 5, 13), "Create Labels");
    EXPECT_EQ(h.text(1, 1, 1), "\xC9");
}

TEST(TitleScreen, MonochromeShowsTheNameBoxInReverseVideo) {
    ProgramHarness h;
    // Set before start(), so the program finds a monochrome display from its first drawing on; the
    // same holds for the video mode in the Startup tests.
    h.platform.displayDevice.monochrome = true;
    h.start();
    EXPECT_EQ(h.cell(3, 20).attribute, monoHighlightAttr);
    EXPECT_EQ(h.cell(12, 9).attribute, monoNormalAttr);
}

TEST(MainMenu, DrawnWithItemOneHighlighted) {
    ProgramHarness h;
    h.startAtMainMenu();
    EXPECT_EQ(h.text(10, 5, 13), "Create Labels");
    EXPECT_EQ(h.text(10, 26, 35), "Use QARNO Database to Create Labels");
    EXPECT_EQ(h.text(10, 69, 8), "Quit/DOS");
    EXPECT_EQ(h.text(9, 3, 1), "\xC9");
    EXPECT_EQ(h.text(11, 78, 1), "\xBC");
    // The label fills columns 5 to 17; column 4 beside it stays normal, so the highlight hugs the
    // text.
    EXPECT_EQ(h.cell(10, 5).attribute, highlightAttr);
    EXPECT_EQ(h.cell(10, 17).attribute, highlightAttr);
    EXPECT_EQ(h.cell(10, 4).attribute, normalAttr);
    EXPECT_EQ(h.cell(10, 26).attribute, normalAttr);
    EXPECT_FALSE(h.screen().cursorVisible());
}

// Which item is highlighted, read from the screen.
int highlighted(ProgramHarness& h) {
    // Stays 0 when no item is highlighted, which matches none of the expected numbers 1 to 3. With
    // two highlighted the test fails, but the later item is still returned.
    int found = 0;
    const int columns[] = {5, 26, 69};
    for (int i = 0; i < 3; ++i) {
        if (h.cell(10, columns[i]).attribute == highlightAttr) {
            EXPECT_EQ(found, 0) << "two items highlighted";
            found = i + 1;
        }
    }
    return found;
}

struct MoveCase {
    const char* name;
    std::string_view keys;
    int expected;
};

class MainMenuMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MainMenuMoves, HighlightFollowsTheKeys) {
    ProgramHarness h;
    h.startAtMainMenu();
    h.type(GetParam().keys);
    h.settle();
    EXPECT_FALSE(h.ended());
    EXPECT_EQ(highlighted(h), GetParam().expected);
}

// Three steps right go to 2, 3 and round to 1; one step left from item 1 wraps to 3. Alt+D and the
// space step right as well, so two Alt+D reach 3. Escape jumps to item 3 from item 1 or 2 rather
// than stepping.
INSTANTIATE_TEST_SUITE_P(Keys, MainMenuMoves,
                         ::testing::Values(MoveCase{"Right", "<Right>", 2},
                                           MoveCase{"RightWraps", "<Right><Right><Right>", 1},
                                           MoveCase{"AltD", "<AltD><AltD>", 3}, MoveCase{"SpaceWraps", "   ", 1},
                                           MoveCase{"LeftWraps", "<Left>", 3}, MoveCase{"LeftTwice", "<Left><Left>", 2},
                                           MoveCase{"UpDownHomeEndIgnored", "<Up><Down><Home><End><F10>", 1},
                                           MoveCase{"OtherCharactersIgnored", "x1", 1},
                                           MoveCase{"EscapeMovesToQuit", "<Esc>", 3},
                                           MoveCase{"EscapeFromDatabaseItem", "<Right><Esc>", 3}),
                         [](const auto& info) { return info.param.name; });

class MainMenuQuits : public ::testing::TestWithParam<std::string_view> {};

TEST_P(MainMenuQuits, EndsWithAClearedWhiteOnBlackScreen) {
    ProgramHarness h;
    h.startAtMainMenu();
    h.type("<Right>");  // from the database item, as any item
    h.type(GetParam());
    h.settle();
    ASSERT_TRUE(h.ended());
    EXPECT_EQ(h.exitStatus(), 0);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.row(r), std::string(80, ' '));
    EXPECT_EQ(h.cell(1, 1).attribute, exitAttr);
    EXPECT_EQ(h.cell(25, 80).attribute, exitAttr);
}

// Each script starts on item 2. The letters quit from there at once; the first Escape moves to
// item 3 and the second quits; Right moves from 2 to 3 and Enter chooses it.
INSTANTIATE_TEST_SUITE_P(Keys, MainMenuQuits, ::testing::Values("q", "Q", "d", "D", "<Esc><Esc>", "<Right><Enter>"));

TEST(MainMenu, MonochromeExitIsNormalText) {
    ProgramHarness h;
    h.platform.displayDevice.monochrome = true;
    h.startAtMainMenu();
    EXPECT_EQ(h.cell(10, 5).attribute, monoHighlightAttr);
    EXPECT_EQ(h.cell(10, 26).attribute, monoNormalAttr);
    h.type("q");
    h.settle();
    ASSERT_TRUE(h.ended());
    EXPECT_EQ(h.cell(1, 1).attribute, monoNormalAttr);
}

TEST(MainMenu, KeysTypedWhileDrawingAreDiscarded) {
    ProgramHarness h;
    h.start();
    h.type(" q");  // the space ends the title screen; the q comes before the menu is drawn
    h.settle();
    // Were the q kept, it would quit the program as soon as the menu read it, as in MainMenuQuits;
    // item 1 still highlighted shows it was dropped.
    EXPECT_FALSE(h.ended());
    EXPECT_EQ(highlighted(h), 1);
}

TEST(MainMenu, HotKeyOpensTheOptionMenusAtOnce) {
    ProgramHarness h;
    h.startAtMainMenu();
    // The letter both moves the highlight to item 2 and opens its menu, with no Enter.
    h.type("u");
    h.settle();
    EXPECT_EQ(highlighted(h), 2);
    EXPECT_EQ(h.text(14, 5, 28), "Print Descriptions on Labels");
    // Escape backs out of the description menu: the highlight stays on item 2.
    h.type("<Esc>");
    h.settle();
    EXPECT_EQ(h.text(14, 5, 28), std::string(28, ' '));
    EXPECT_EQ(highlighted(h), 2);
    // Enter opens the same menu again, so the highlight left by Escape is the real choice and not
    // just a colour on the screen.
    h.type("<Enter>");
    h.settle();
    EXPECT_EQ(h.text(14, 5, 28), "Print Descriptions on Labels");
}

TEST(Startup, VideoModeTwoUsesWhiteOnBlackWithRedHighlights) {
    ProgramHarness h;
    // The low byte 2 is the mode under test and the high byte 0x50 is 80, the column count.
    h.platform.displayDevice.videoMode = 0x5002;
    h.startAtMainMenu();
    // The frame and title bar keep the title screen's yellow on blue.
    EXPECT_EQ(h.cell(1, 1).attribute, normalAttr);
    EXPECT_EQ(h.cell(3, 18).attribute, normalAttr);
    // From the first normal-colour write on the background is black, the foreground still yellow.
    EXPECT_EQ(h.cell(5, 56).attribute, mode2HighlightAttr);
    EXPECT_EQ(h.cell(10, 5).attribute, mode2HighlightAttr);
    EXPECT_EQ(h.cell(10, 26).attribute, mode2NormalAttr);
}

TEST(Startup, FortyColumnModeKeepsTheColourScheme) {
    ProgramHarness h;
    // The high byte 0x28 is 40 columns and the low byte is 0, so the mode 2 colours must not
    // apply.
    h.platform.displayDevice.videoMode = 0x2800;
    h.startAtMainMenu();
    EXPECT_EQ(h.cell(10, 5).attribute, highlightAttr);
}

}  // namespace
}  // namespace tav
