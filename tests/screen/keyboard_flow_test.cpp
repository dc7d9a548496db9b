// The keyboard flow end to end through the headless platform: option menus,
// entry screen, label count, print run and back to the entry screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "tests/support/expected_labels.h"
#include "tests/support/key_script.h"
#include "tests/support/program_harness.h"
#include "tests/support/screen_attributes.h"

namespace tav {
namespace {

using Bytes = std::string;

using test::highlightAttr;

// The printer bytes of one bar-coded label at size 1, as the printer receives them.
Bytes sizeOneLabel(const std::string& textLine, const std::string& code) {
    // Code 39 frames its data with an asterisk as start and stop character, so "123" goes in as
    // "*123*" for the bars and once more without them.
    const test::PrinterBytes label = test::barCodedLabel(textLine, "*" + code + "*", code, 1);
    return Bytes(label.begin(), label.end());
}

// ESC 2 sets the line spacing to a sixth of an inch. A bar-coded run is expected to end with it
// once, however many labels it printed; a text-only run begins with it instead.
const Bytes spacingSixth = "\x1b\x32";

// The state that a finished, refused or cancelled run must come back to. The label on row 10 is
// left to the callers, because it depends on the text mode and is absent in a run without text.
void expectEmptyEntryScreen(test::ProgramHarness& h) {
    EXPECT_EQ(h.text(8, 4, 21), "ENTER/SCAN PRODUCT #:");
    EXPECT_EQ(h.text(8, 26, 50), std::string(50, ' '));
    EXPECT_EQ(h.text(10, 26, 50), std::string(50, ' '));
    // Row 13 carries the count prompt during a run, so blanks here show that the prompt was
    // cleared away.
    EXPECT_EQ(h.text(13, 2, 78), std::string(78, ' '));
    EXPECT_EQ(h.screen().cursorRow(), 8);
    EXPECT_EQ(h.screen().cursorColumn(), 26);
    EXPECT_TRUE(h.screen().cursorVisible());
}

TEST(KeyboardFlow, TypicalRunPrintsTwoLabelsAndReturnsToTheEmptyEntryScreen) {
    test::ProgramHarness h;
    h.startAtMainMenu();
    h.type("<Enter>");                // "Create Labels"
    h.type("<Enter><Enter><Enter>");  // descriptions, prices, size 1
    h.type("123<Enter>");             // as a scanner sends it: all at once
    h.type("1.95<Enter>");
    h.type("2<Enter>");
    h.settle();
    const Bytes label = sizeOneLabel("1.95", "123");
    // Pins the expected value itself. If the helper returned an empty label, the comparison below
    // could pass on a run that printed next to nothing.
    ASSERT_EQ(label.size(), 586u);
    // Two labels and one closing command: 2 * 586 + 2 = 1174 bytes.
    EXPECT_EQ(h.printed(), label + label + spacingSixth);
    expectEmptyEntryScreen(h);
    EXPECT_EQ(h.text(10, 4, 21), " DESCRIPTION & PRICE:");
}

TEST(KeyboardFlow, SecondRunPrintsTheSameLabelsAgain) {
    test::ProgramHarness h;
    h.startAtMainMenu();
    h.type("<Enter><Enter><Enter><Enter>123<Enter><Enter><Enter>");
    h.settle();
    // An empty text field puts two blanks on the text line, and Enter on the empty count means one
    // label.
    const Bytes run = sizeOneLabel("  ", "123") + spacingSixth;
    ASSERT_EQ(h.printed(), run);
    // No menu keys this time: the first run ended on the entry screen, so the code can be typed at
    // once.
    h.type("123<Enter><Enter><Enter>");
    h.settle();
    // The harness output is not cleared between the runs, hence the first run's bytes in front of
    // the second's.
    EXPECT_EQ(h.printed(), run + run);
    expectEmptyEntryScreen(h);
}

TEST(KeyboardFlow, IllegalCharacterShowsItsMessagePrintsNothingAndReturnsToEntry) {
    test::ProgramHarness h;
    h.startAtMainMenu();
    // Four Enters pass the menus, then come the code, an empty text field and a count of 3. The
    // "!" has no Code 39 pattern and is reported after the count has been accepted.
    h.type("<Enter><Enter><Enter><Enter>12!3<Enter><Enter>3<Enter>");
    h.settle();
    EXPECT_EQ(h.text(19, 10, 58), "ILLEGAL CHARACTER: { ! } IN PRODUCT CODE! -- PRESS ANY KEY");
    EXPECT_TRUE(h.printed().empty());
    // The key that dismisses the message is used up by it. If it reached the editor, the product
    // field would show an X.
    h.type("x");
    h.settle();
    expectEmptyEntryScreen(h);
    EXPECT_EQ(h.text(19, 2, 78), std::string(78, ' '));
    EXPECT_TRUE(h.printed().empty());
}

TEST(KeyboardFlow, EscapeOnTheCountDrawsTheEntryScreenAnew) {
    test::ProgramHarness h;
    h.startAtMainMenu();
    h.type("<Enter><Enter><Enter><Enter>123<Enter>1.95<Enter>");
    h.settle();
    // Makes sure the prompt is up before Escape is typed; on the empty entry screen the same key
    // would lead to the main menu.
    EXPECT_EQ(h.text(13, 3, 27), "NUMBER OF LABELS TO PRINT: ");
    h.type("<Esc>");
    h.settle();
    expectEmptyEntryScreen(h);
    EXPECT_TRUE(h.printed().empty());
}

TEST(KeyboardFlow, EscapeOnTheEmptyProductFieldLeadsToTheMainMenuWithCreateLabelsHighlighted) {
    test::ProgramHarness h;
    h.startAtMainMenu();
    h.type("<Enter><Enter><Enter><Enter>123<Enter><Enter><Enter>");
    h.settle();
    h.type("<Esc>");
    h.settle();
    EXPECT_EQ(h.text(10, 5, 13), "Create Labels");
    EXPECT_EQ(h.cell(10, 5).attribute, highlightAttr);
    // Column 26 is where the second main menu item starts, so the bar must be on the first item
    // and not on its neighbour.
    EXPECT_NE(h.cell(10, 26).attribute, highlightAttr);
    EXPECT_EQ(h.text(8, 2, 78), std::string(78, ' '));
    EXPECT_EQ(h.text(7, 18, 48), "Press the [Escape] key to change your selection.");
    // And the next pass starts from the menus again.
    h.type("<Enter>dd1A1<Enter><Enter>");
    // The keys take Create Labels, refuse descriptions and prices, and pick size 1. With no text
    // field, the first Enter after A1 accepts the code and the second one asks for a single label.
    h.settle();
    // The first run's bytes are still in front, so just the end is compared. The literal is split
    // after \x4a because A and 1 are hex digits too and would otherwise be read as part of that
    // escape.
    EXPECT_TRUE(
        h.printed().ends_with("\x1b\x33\x4a"
                              "A1\r\n"
                              "\x1b\x32"));
}

TEST(KeyboardFlow, TextOnlyLabelsAreNotChecked) {
    test::ProgramHarness h;
    h.startAtMainMenu();
    h.type("<Enter>ddp");  // no descriptions, no prices, without bar codes
    h.settle();
    EXPECT_EQ(h.text(10, 2, 78), std::string(78, ' '));
    // The product row raises letters to capitals, so a!b prints as A!B. The "!" that stops a
    // bar-coded run passes here.
    h.type("a!b<Enter>2<Enter>");
    h.settle();
    // Six lines at a sixth of an inch make a label one inch high.
    const Bytes label = "  \r\n \r\n \r\nA!B\r\n \r\n \r\n";
    EXPECT_EQ(h.printed(), spacingSixth + label + label);
    expectEmptyEntryScreen(h);
}

// A platform whose keyboard notes how deep the stack is whenever a step reads a key.
class DepthKeyboard : public Keyboard {
public:
    explicit DepthKeyboard(HeadlessKeyboard& keys) : keys_(keys) {}
    KeyEvent pollKey() override {
        // The frame of this very call stands for the depth of the step that asked for the key.
        const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        // The stack is taken to grow towards lower addresses, so the smallest address seen is the
        // deepest call.
        if (frame < deepest) deepest = frame;
        return keys_.pollKey();
    }
    bool keyWaiting() override { return keys_.keyWaiting(); }
    void waitForInput() override { keys_.waitForInput(); }
    std::optional<double> lastKeyArrivalMs() override { return keys_.lastKeyArrivalMs(); }
    void waitForInputUntil(double deadlineMs) override { keys_.waitForInputUntil(deadlineMs); }
    // Starts at the highest address so that the first poll replaces it. The test puts it back
    // before each run to measure the runs separately.
    uintptr_t deepest = UINTPTR_MAX;

private:
    HeadlessKeyboard& keys_;
};

class DepthPlatform : public HeadlessPlatform {
public:
    // Steps read through the noting wrapper, while the test types into keyboardDevice underneath
    // it.
    Keyboard& keyboard() override { return depthKeys; }
    // Binding to keyboardDevice here is in order, since the base class is constructed before this
    // member.
    DepthKeyboard depthKeys{keyboardDevice};
};

// Everything a label run could leave behind.
struct Snapshot {
    LabelRequest request;
    LabelOptions options;
    MenuChoice menuChoice;
    PrintRunState run;
    ScreenPen pen;
    uint8_t attribute;
    std::vector<Cell> cells;
    int cursorRow, cursorColumn;
    bool cursorVisible;
    size_t tones;
    uintptr_t deepest;
    int steps;
};

// Copies the state out, so the first shot stays as it was while later runs change the session and
// the screen. The braces fill the fields by position: reordering Snapshot means reordering this
// list, and neighbouring ints would swap without a compile error.
Snapshot snapshot(Session& session, DepthPlatform& p, int steps) {
    Snapshot shot{session.request,
                  session.options,
                  session.menuChoice,
                  session.run,
                  session.kit.pen,
                  session.kit.currentAttribute(),
                  {},
                  0,
                  0,
                  false,
                  p.speakerDevice.tones.size(),
                  p.depthKeys.deepest,
                  steps};
    // Rows and columns count from 1; the loops gather 25 * 80 = 2000 cells, row by row.
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) shot.cells.push_back(p.screenDevice.cell(r, c));
    shot.cursorRow = p.screenDevice.cursorRow();
    shot.cursorColumn = p.screenDevice.cursorColumn();
    shot.cursorVisible = p.screenDevice.cursorVisible();
    return shot;
}

void expectSame(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.request.productCode, b.request.productCode);
    EXPECT_EQ(a.request.textLine, b.request.textLine);
    EXPECT_EQ(a.request.labelCount, b.request.labelCount);
    EXPECT_EQ(a.options.textMode, b.options.textMode);
    EXPECT_EQ(a.options.barCodeSize, b.options.barCodeSize);
    EXPECT_EQ(a.menuChoice, b.menuChoice);
    EXPECT_EQ(a.run.labels.humanReadableLine, b.run.labels.humanReadableLine);
    EXPECT_EQ(a.run.labels.barPattern, b.run.labels.barPattern);
    EXPECT_EQ(a.run.currentLabel, b.run.currentLabel);
    EXPECT_EQ(a.run.active, b.run.active);
    EXPECT_EQ(a.pen.foreground, b.pen.foreground);
    EXPECT_EQ(a.pen.background, b.pen.background);
    EXPECT_EQ(a.attribute, b.attribute);
    // Compared as a whole, so a difference is reported without listing cells.
    EXPECT_TRUE(a.cells == b.cells);
    EXPECT_EQ(a.cursorRow, b.cursorRow);
    EXPECT_EQ(a.cursorColumn, b.cursorColumn);
    EXPECT_EQ(a.cursorVisible, b.cursorVisible);
    // The speaker's list is not cleared between runs, so equal counts mean that no run after the
    // first made a sound.
    EXPECT_EQ(a.tones, b.tones);
    EXPECT_EQ(a.deepest, b.deepest) << "the stack grows from run to run";
    EXPECT_EQ(a.steps, b.steps);
}

// Steps are run one after the other by a loop as the program's own loop
// does; a step that called the next one directly would show as a deeper
// stack at the key reads of later runs.
TEST(KeyboardFlow, AThousandRunsLeaveTheProgramAsOneRunDoes) {
    // The session is driven here without the harness, so the test owns the loop and can measure
    // each run. What the steps need beforehand is set by hand below.
    DepthPlatform platform;
    Session session(platform);
    session.kit.colors = ColorScheme{};
    session.kit.pen = {14, 1, 1};
    session.kit.applyPen();
    session.code39.loadCode39Table();
    session.menuChoice = MenuChoice::keyboardFlow;

    test::typeKeys(platform.keyboardDevice, "<Enter><Enter><Enter>");
    // Stops with the entry step pending but not run, which is the point where every later run
    // starts and ends.
    Step next{runOptionMenus, stepOptionMenus};
    while (next.run != runKeyboardEntry) next = next.run(session);

    const std::string_view oneRun = "123<Enter>1.95<Enter>2<Enter>";
    const Bytes expectedRun = sizeOneLabel("1.95", "123") + sizeOneLabel("1.95", "123") + spacingSixth;
    Snapshot first{};
    for (int n = 1; n <= 1000; ++n) {
        test::typeKeys(platform.keyboardDevice, oneRun);
        platform.printerDevice.delivered.clear();
        platform.depthKeys.deepest = UINTPTR_MAX;
        int steps = 0;
        try {
            // The test comes after the body because next is already the entry step here; a plain
            // while would end without running anything.
            do {
                next = next.run(session);
                ++steps;
            } while (next.run != runKeyboardEntry);
        } catch (const HeadlessKeysExhausted&) {
            // The step asked for a key beyond the end of the script, so the run went on reading
            // where it should have returned.
            FAIL() << "run " << n << " did not hand the next entry back to the loop";
        }
        ASSERT_EQ(platform.printerDevice.deliveredText(), expectedRun) << "run " << n;
        const Snapshot now = snapshot(session, platform, steps);
        if (n == 1) first = now;
        // All fields are compared after the last run; the runs between check the depth alone, and
        // ASSERT stops at the first one that differs.
        if (n == 1 || n == 1000)
            expectSame(first, now);
        else
            ASSERT_EQ(now.deepest, first.deepest) << "run " << n;
    }
    EXPECT_EQ(first.steps, 4);  // entry and count, printLabelRun, printBarCodedLabels, returnToEntry
}

}  // namespace
}  // namespace tav
