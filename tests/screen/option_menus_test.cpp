// The option chain: the description, price and bar code size menus, run as
// steps on a session of their own (so that the options can be checked), and
// through the whole program where the main menu takes part.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "tests/support/key_script.h"
#include "tests/support/program_harness.h"
#include "tests/support/session_fixture.h"

namespace tav {
namespace {

using namespace test;

struct Item {
    int row, column;
    std::string_view text;
};
struct MenuLayout {
    std::string_view name;
    std::string_view keysToOpen;  // from the start of the chain
    // Row of the box's top edge. The items stand one row below it, the bottom edge two rows below,
    // and the arrow one row above.
    int boxRow;
    std::vector<Item> items;
};

// The three menus are stacked four rows apart, at rows 13, 17 and 21, so a menu opened later
// leaves those above it on the screen.
const MenuLayout descriptionLayout{
    "Description", "", 13, {{14, 5, "Print Descriptions on Labels"}, {14, 42, "Don't Print Descriptions on Labels"}}};
const MenuLayout priceLayout{
    "Price", "<Enter>", 17, {{18, 8, "Print Prices on Labels"}, {18, 45, "Don't Print Prices on Labels"}}};
// The blanks around the digits belong to the items: the highlight of " 1 " is three cells wide,
// and the columns here count from the blank in front.
const MenuLayout sizeLayout{"Size",
                            "<Enter><Enter>",
                            21,
                            {{22, 22, " 1 "},
                             {22, 27, " 2 "},
                             {22, 32, " 3 "},
                             {22, 37, " 4 "},
                             {22, 42, " 5 "},
                             {22, 48, "Print Labels w/out Bar Codes"}}};

// Which item of a menu is highlighted, read from the cells: 0 for none. An
// item is highlighted when exactly its cells carry the highlight attribute.
int highlighted(const TextScreen& screen, const MenuLayout& menu) {
    // Items are numbered from 1, which leaves 0 free to mean that no item is lit.
    int found = 0;
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const Item& item = menu.items[i];
        int lit = 0;
        const int n = static_cast<int>(item.text.size());
        // Adds one for each cell that carries the highlight, so a fully lit item ends with lit
        // equal to n.
        for (int c = item.column; c < item.column + n; ++c) lit += screen.cell(item.row, c).attribute == highlightAttr;
        // A moving bar that clears or paints too few cells shows up here, in whichever test
        // happens to look at the menu.
        EXPECT_TRUE(lit == 0 || lit == n) << menu.name << " item " << i + 1 << " partly highlighted";
        if (lit == n) {
            EXPECT_EQ(found, 0) << menu.name << ": two items highlighted";
            found = static_cast<int>(i) + 1;
        }
    }
    return found;
}

bool blank(const TextScreen& screen, int row) { return screen.text(row, 2, 78) == std::string(78, ' '); }

class OptionChain : public test::SessionOnHeadless {
protected:
    // Runs the chain from runOptionMenus until it hands over (returnToEntry or
    // resumeMainMenu, which are not run); nullopt when the keys ran out while
    // a menu waited.
    std::optional<Step> chain(std::string_view script) {
        test::typeKeys(platform.keyboardDevice, script);
        // Every call starts at the description menu with the same session and screen. Calling it
        // twice in one test therefore shows what a second pass does with the options left by the
        // first.
        Step next{runOptionMenus, stepOptionMenus};
        try {
            while (next.run != returnToEntry && next.run != resumeMainMenu) next = next.run(session);
        } catch (const HeadlessKeysExhausted&) {
            // The options and cells stay as they were when the menu asked for the next key, and
            // tests inspect them in that state.
            return std::nullopt;
        }
        // The step that ended the loop is returned without being run, so tests can check where the
        // chain leads without the entry screen or main menu drawing over the result.
        return next;
    }
    const TextScreen& screen() { return platform.screenDevice; }
};

// The top or bottom edge of a menu's box: its corners and the double line between.
std::string boxEdge(char left, char right) {
    // 76 characters, for columns 3 to 78.
    std::string edge(76, '\xCD');
    edge.front() = left;
    edge.back() = right;
    return edge;
}

class MenuOpening : public OptionChain, public ::testing::WithParamInterface<const MenuLayout*> {};

TEST_P(MenuOpening, BoxArrowItemsAndFirstItemHighlighted) {
    const MenuLayout& menu = *GetParam();
    // The opening keys confirm the menus above and then run out, so the menu under test has been
    // drawn and has received no key yet.
    ASSERT_FALSE(chain(menu.keysToOpen));
    const int r = menu.boxRow;
    EXPECT_EQ(screen().text(r, 3, 76), boxEdge('\xC9', '\xBB'));
    EXPECT_EQ(screen().text(r + 1, 3, 1), "\xBA");
    EXPECT_EQ(screen().text(r + 1, 78, 1), "\xBA");
    EXPECT_EQ(screen().text(r + 2, 3, 76), boxEdge('\xC8', '\xBC'));
    // The text starts at column 2, so 38 blanks put the down arrow in column 40, and the whole row
    // must otherwise be empty.
    EXPECT_EQ(screen().text(r - 1, 2, 78), std::string(38, ' ') + "\x19" + std::string(39, ' '));
    for (const Item& item : menu.items)
        EXPECT_EQ(screen().text(item.row, item.column, static_cast<int>(item.text.size())), item.text);
    EXPECT_EQ(highlighted(screen(), menu), 1);
    // The bar covers the item and must not spill onto the border.
    EXPECT_EQ(screen().cell(r + 1, 3).attribute, normalAttr);
    EXPECT_FALSE(screen().cursorVisible());
}

// The parameter is a pointer to a layout, so the test name is read through it.
INSTANTIATE_TEST_SUITE_P(Menus, MenuOpening, ::testing::Values(&descriptionLayout, &priceLayout, &sizeLayout),
                         [](const auto& info) { return std::string(info.param->name); });

TEST_F(OptionChain, SizeMenuCaptionIsNeverHighlighted) {
    // Left wraps from item 1 to item 6, Right wraps back to 1 and the next Right reaches 2. The
    // bar has then passed the caption on its way round in both directions.
    ASSERT_FALSE(chain("<Enter><Enter><Left><Right><Right>"));
    EXPECT_EQ(screen().text(22, 4, 18), " Bar Code Size:   ");
    for (int c = 5; c < 19; ++c) EXPECT_EQ(screen().cell(22, c).attribute, normalAttr);
    EXPECT_EQ(highlighted(screen(), sizeLayout), 2);
}

// Keys inside one menu that do not leave it: which item is highlighted then.
struct MoveCase {
    const MenuLayout* menu;
    // Typed after the keys that open the menu. None of them may confirm or leave it, or the
    // highlight would be read at the wrong moment.
    std::string_view keys;
    int item;
};

class Moving : public OptionChain, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moving, HighlightFollowsTheKeys) {
    const MoveCase& c = GetParam();
    ASSERT_FALSE(chain(std::string(c.menu->keysToOpen) + std::string(c.keys)));
    EXPECT_EQ(highlighted(screen(), *c.menu), c.item) << c.keys;
}

// Right, Space and Alt-D step forward, Left steps back, and both directions wrap round. With two
// items forward and back look alike, so the size menu settles it: Alt-D and Space lead from 1 to
// 3, while two Lefts lead to 5. Letters and digits that are no hot key of the open menu are
// ignored, such as 1 in the description menu or 0 and 6 to 9 in the size menu.
INSTANTIATE_TEST_SUITE_P(
    Keys, Moving,
    ::testing::Values(MoveCase{&descriptionLayout, "<Right>", 2}, MoveCase{&descriptionLayout, "<Right><Right>", 1},
                      MoveCase{&descriptionLayout, "<Right><AltD>", 1}, MoveCase{&descriptionLayout, "  ", 1},
                      MoveCase{&descriptionLayout, "<Left>", 2}, MoveCase{&descriptionLayout, "<AltD>", 2},
                      MoveCase{&descriptionLayout, "<Up><Down><Home><End><F1><Tab>xq1<BS>", 1},
                      MoveCase{&priceLayout, " ", 2}, MoveCase{&priceLayout, "<Left><Left>", 1},
                      MoveCase{&priceLayout, "<Up><Down>xQ", 1}, MoveCase{&sizeLayout, "<Right><Right><Right>", 4},
                      MoveCase{&sizeLayout, "<Right><Right><Right><Right><Right>", 6},
                      MoveCase{&sizeLayout, "<Right><Right><Right><Right><Right><Right>", 1},
                      MoveCase{&sizeLayout, "<Left>", 6}, MoveCase{&sizeLayout, "<Left><Left>", 5},
                      MoveCase{&sizeLayout, "<AltD> ", 3}, MoveCase{&sizeLayout, "06789qd<Up><Down>", 1}));

// Whole passes through the chain: where it ends and what it leaves.
struct PassCase {
    std::string_view name;
    std::string_view keys;
    bool printDescriptions, printPrices;
    // Not compared when withoutBarCodes is set; the 1 in those rows is a filler.
    int barCodeSize;
    bool withoutBarCodes;
    TextMode textMode;
};

class Passing : public OptionChain, public ::testing::WithParamInterface<PassCase> {};

TEST_P(Passing, ConfirmingTheSizeMenuHandsOverToReturnToEntry) {
    const PassCase& c = GetParam();
    // Most of these differ from what the cases expect, so an option that the chain failed to set
    // would show.
    session.options = {false, false, 3, true, TextMode::noText};  // whatever a previous pass left
    std::optional<Step> end = chain(c.keys);
    ASSERT_TRUE(end);
    // The function and the step number travel together in a Step and are checked separately, since
    // one could be changed without the other.
    EXPECT_EQ(end->run, returnToEntry);
    EXPECT_EQ(end->number, stepReturnToEntry);
    EXPECT_EQ(session.options.printDescriptions, c.printDescriptions);
    EXPECT_EQ(session.options.printPrices, c.printPrices);
    EXPECT_EQ(session.options.withoutBarCodes, c.withoutBarCodes);
    if (!c.withoutBarCodes) {
        EXPECT_EQ(session.options.barCodeSize, c.barCodeSize);
    }
    EXPECT_EQ(session.options.textMode, c.textMode);
    // The menus draw with the highlight, which must not be the current attribute when the next
    // step starts.
    EXPECT_EQ(session.kit.currentAttribute(), normalAttr);
}

// A hot key confirms by itself, in either case: "Pd5" takes descriptions, refuses prices and picks
// size 5. In the size menu p means no bar codes, which is also where Left from item 1 arrives.
// "dd" and two Escapes return to the description menu at item 2; Enter keeps that refusal, the
// price menu reopens at item 1, and two more Enters give priceOnly at size 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, Passing,
    ::testing::Values(
        PassCase{"EnterThreeTimes", "<Enter><Enter><Enter>", true, true, 1, false, TextMode::descriptionAndPrice},
        PassCase{"NoTextAtAll", "dd1", false, false, 1, false, TextMode::noText},
        PassCase{"DescriptionOnly", "Pd5", true, false, 5, false, TextMode::descriptionOnly},
        PassCase{"PriceOnly", "DP4", false, true, 4, false, TextMode::priceOnly},
        PassCase{"WithoutBarCodesByHotKey", "ppp", true, true, 1, true, TextMode::descriptionAndPrice},
        PassCase{"WithoutBarCodesByLeft", "<Right><Enter><Right><Enter><Left><Enter>", false, false, 1, true,
                 TextMode::noText},
        PassCase{"SizeByArrows", "<Enter><Enter><Right><Right><Enter>", true, true, 3, false,
                 TextMode::descriptionAndPrice},
        PassCase{"SizeTwoByHotKey", "<Enter><Enter>2", true, true, 2, false, TextMode::descriptionAndPrice},
        // Escape keeps the answer above; confirming again reopens the menu below at item 1.
        PassCase{"BackAndForthDerivesAnew", "dd<Esc><Esc><Enter><Enter><Enter>", false, true, 1, false,
                 TextMode::priceOnly}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionChain, SizeResetOnReopeningWaitsAtSizeOne) {
    // "4" confirms and hands over; run again from the start, the size menu opens at " 1 ".
    ASSERT_TRUE(chain("<Enter><Enter>4"));
    ASSERT_EQ(session.options.barCodeSize, 4);
    ASSERT_FALSE(chain("<Enter><Enter>"));
    // The size is back at 1 although nothing was confirmed in the reopened menu: opening it stores
    // the first item's value.
    EXPECT_EQ(session.options.barCodeSize, 1);
    EXPECT_EQ(highlighted(screen(), sizeLayout), 1);
}

TEST_F(OptionChain, EveryMenuResetsToItemOneWhenItOpens) {
    // Leaves both answers at "Don't print", so the resets below have something to change.
    ASSERT_TRUE(chain("ddp"));
    ASSERT_FALSE(chain(""));
    // Opening the menu has already turned the option back on, before any key. The options go with
    // the bar and do not wait for Enter.
    EXPECT_TRUE(session.options.printDescriptions);
    EXPECT_EQ(highlighted(screen(), descriptionLayout), 1);
    ASSERT_FALSE(chain("<Enter>"));
    EXPECT_TRUE(session.options.printPrices);
    EXPECT_EQ(highlighted(screen(), priceLayout), 1);
}

TEST_F(OptionChain, TextModeIsDerivedOnlyWhenTheSizeMenuIsConfirmed) {
    session.options.textMode = TextMode::descriptionOnly;
    // Both refusals were made and the size menu was open, which would make noText if the mode were
    // worked out on the way. Escape left that menu unconfirmed, so the old mode must stand.
    ASSERT_FALSE(chain("dd<Esc>"));
    EXPECT_EQ(session.options.textMode, TextMode::descriptionOnly);
}

TEST_F(OptionChain, HotKeyHighlightsItsItemAndConfirmsAtOnce) {
    ASSERT_FALSE(chain("d"));
    EXPECT_EQ(highlighted(screen(), descriptionLayout), 2);
    // The price menu is already open with its own bar, which shows that d needed no Enter.
    EXPECT_EQ(highlighted(screen(), priceLayout), 1);
    EXPECT_FALSE(session.options.printDescriptions);
}

TEST_F(OptionChain, FinishedCascadeShowsEveryAnswer) {
    // Answers item 2, then item 1, then two steps right to item 3, a different place in each menu.
    const std::optional<Step> end = chain("<Right><Enter><Enter><Right><Right><Enter>");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->run, returnToEntry);
    EXPECT_EQ(highlighted(screen(), descriptionLayout), 2);
    EXPECT_EQ(highlighted(screen(), priceLayout), 1);
    EXPECT_EQ(highlighted(screen(), sizeLayout), 3);
    // Each menu's arrow must still be there, in the row above its box.
    for (int arrowRow : {12, 16, 20}) EXPECT_EQ(screen().cell(arrowRow, 40).character, 0x19) << arrowRow;
}

// Escape at each level: what is removed and what is left waiting.
TEST_F(OptionChain, EscapeInTheSizeMenuBlanksRows21To24AndResumesThePriceMenu) {
    // The size box ends on row 23, so this text one row further down shows how far the blanking
    // reaches.
    platform.screenDevice.write(24, 2, "row 24 is blanked too", normalAttr);
    ASSERT_FALSE(chain("<Enter><Right><Enter><Right><Esc>"));
    // Row 20 is included because the arrow leading to the size menu has to go with the box.
    for (int row = 20; row <= 24; ++row) EXPECT_TRUE(blank(screen(), row)) << row;
    EXPECT_EQ(highlighted(screen(), priceLayout), 2);
    // Setting the size menu's bar and leaving it must not disturb the price answer given before.
    EXPECT_FALSE(session.options.printPrices);
    EXPECT_EQ(screen().cell(16, 40).character, 0x19);
}

TEST_F(OptionChain, EscapeInThePriceMenuResumesTheDescriptionMenuAsItWas) {
    ASSERT_FALSE(chain("<Right><Enter><Esc>"));
    // From the arrow on row 16 to the bottom edge on row 19: everything that belonged to the price
    // menu.
    for (int row = 16; row <= 19; ++row) EXPECT_TRUE(blank(screen(), row)) << row;
    EXPECT_EQ(highlighted(screen(), descriptionLayout), 2);
    EXPECT_FALSE(session.options.printDescriptions);
}

TEST_F(OptionChain, EscapeInTheDescriptionMenuBlanksItAndResumesTheMainMenu) {
    // The main menu is not run here, so its lit item is drawn by hand. The chain must hand back
    // without repainting it.
    platform.screenDevice.write(10, 5, "Create Labels", highlightAttr);
    const std::optional<Step> end = chain("<Esc>");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->run, resumeMainMenu);
    EXPECT_EQ(end->number, stepResumeMainMenu);
    // The description menu takes its arrow on row 12 along, so nothing of the chain is left on the
    // screen.
    for (int row = 12; row <= 15; ++row) EXPECT_TRUE(blank(screen(), row)) << row;
    EXPECT_EQ(screen().cell(10, 5).attribute, highlightAttr);
}

TEST_F(OptionChain, EscapeResumesTheKeyLoopAboveWithoutRedrawingIt) {
    // After Escape from the price menu, Right moves the description bar from
    // where it was; the chain has not started the description menu again.
    ASSERT_FALSE(chain("<Right><Enter><Esc><Right>"));
    // Right wraps from item 2 to item 1. Had the menu been started again at item 1, the same key
    // would have led to item 2.
    EXPECT_EQ(highlighted(screen(), descriptionLayout), 1);
    // No Enter followed the last Right, yet the option is on again: it changes as the bar moves.
    EXPECT_TRUE(session.options.printDescriptions);
}

// Through the whole program: the main menu around the chain.
constexpr std::array<int, 3> mainItemColumns{5, 26, 69};

// Looks at the first cell of each item on row 10 and returns the item's number from 1, or 0 when
// none is lit.
int mainMenuHighlight(test::ProgramHarness& h) {
    for (int i = 0; i < 3; ++i)
        if (h.cell(10, mainItemColumns[i]).attribute == highlightAttr) return i + 1;
    return 0;
}

TEST(OptionChainInProgram, EscapeLeavesTheMainMenuWaitingWithItsBarWhereItWas) {
    test::ProgramHarness h;
    h.startAtMainMenu();
    // The hot key takes the second main menu item. Starting from an item other than the first
    // makes a bar that was reset on return visible.
    h.type("u");
    h.settle();
    // The arrow above the description box shows that the chain is open before Escape is typed.
    EXPECT_EQ(h.cell(12, 40).character, 0x19);
    h.type("<Esc>");
    h.settle();
    EXPECT_EQ(mainMenuHighlight(h), 2);
    for (int row = 12; row <= 15; ++row) EXPECT_EQ(h.text(row, 2, 78), std::string(78, ' ')) << row;
    // Enter opens the chain again for the same item, at item 1.
    h.type("<Enter>");
    h.settle();
    // Enter without moving opens the chain from item 2 again, so the main menu kept its choice as
    // well as its colours.
    EXPECT_EQ(mainMenuHighlight(h), 2);
    EXPECT_EQ(h.text(14, 5, 28), "Print Descriptions on Labels");
    EXPECT_EQ(h.cell(14, 5).attribute, highlightAttr);
}

TEST(OptionChainInProgram, ConfirmedMainItemStaysHighlightedAboveTheCascade) {
    test::ProgramHarness h;
    h.startAtMainMenu();
    // The first Enter takes the main menu item and the other two confirm descriptions and prices,
    // which leaves the size menu waiting at " 1 ".
    h.type("<Enter><Enter><Enter>");
    h.settle();
    EXPECT_EQ(mainMenuHighlight(h), 1);
    EXPECT_EQ(h.cell(22, 22).attribute, highlightAttr);
    EXPECT_EQ(h.text(14, 5, 28), "Print Descriptions on Labels");
}

TEST(OptionChainInProgram, ConfirmingTheSizeMenuClearsTheCascadeForTheEntryScreen) {
    test::ProgramHarness h;
    h.startAtMainMenu();
    // One Enter more than in the test above: it confirms the size menu, and the entry screen
    // replaces the cascade.
    h.type("<Enter><Enter><Enter><Enter>");
    h.settle();
    EXPECT_EQ(h.text(8, 4, 21), "ENTER/SCAN PRODUCT #:");
    EXPECT_EQ(h.text(10, 4, 21), " DESCRIPTION & PRICE:");
    // Row 14 held the description items, and the entry screen puts nothing there, so leftovers
    // would be seen.
    EXPECT_EQ(h.text(14, 2, 78), std::string(78, ' '));
    EXPECT_EQ(h.text(3, 18, 5), "\xB3\xB3\xDD\xDD\xB3");  // the title bar stays
}

}  // namespace
}  // namespace tav
