/*
 * Checks how pen colours become screen attributes and what the drawing, sound and keyboard helpers
 * leave behind on headless devices. Each kit test makes its own platform and a ScreenKit on it,
 * calls the kit, then reads cells, border, tones or clock back from the platform's devices. The
 * pen is state that lasts between calls: applyPen turns it into the current attribute and, on a
 * monochrome display, rewrites the pen itself. Rows and columns count from 1 on a screen of 25 by
 * 80.
 */
#include "subsystems/ui/screen_kit.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "tests/support/key_script.h"
#include "tests/support/screen_attributes.h"

namespace tav {
namespace {

using namespace test;

// Foregrounds from 16 up are the colour less 16 with blinking added, so 30 on 1 is a blinking 14
// on 1.
TEST(Attribute, BackgroundForegroundAndBlink) {
    EXPECT_EQ(attributeFor(14, 1), normalAttr);
    EXPECT_EQ(attributeFor(15, 4), alertAttr);
    EXPECT_EQ(attributeFor(30, 1), blinkingAttr);
    EXPECT_EQ(attributeFor(26, 1), monoBlinkingAttr);
    EXPECT_EQ(attributeFor(0, 7), monoHighlightAttr);
    EXPECT_EQ(attributeFor(7, 0), exitAttr);
}

// A pen as the caller sets it, the pen expected after applyPen has rewritten it, and the attribute
// that results.
struct MonoCase {
    int foreground, background;
    int wantForeground, wantBackground;
    uint8_t wantAttribute;
};

class MonochromePen : public ::testing::TestWithParam<MonoCase> {};

// In these rows a monochrome display turns steady foregrounds into 0 and blinking ones into 26,
// keeps background 1, turns 0 into 1, and turns 4 and 5 into 7. Whatever border was asked for
// becomes 1. The last row gives 26 on 7: 0x80 for blinking, 0x70 for the background and 0x0A for
// the colour make 0xFA.
TEST_P(MonochromePen, RewritesThePen) {
    HeadlessPlatform platform;
    ScreenKit kit(platform);
    kit.colors.monochrome = true;
    kit.pen = {GetParam().foreground, GetParam().background, 9};
    kit.applyPen();
    EXPECT_EQ(kit.pen.foreground, GetParam().wantForeground);
    EXPECT_EQ(kit.pen.background, GetParam().wantBackground);
    EXPECT_EQ(kit.pen.border, 1);
    EXPECT_EQ(kit.currentAttribute(), GetParam().wantAttribute);
    EXPECT_EQ(platform.screenDevice.border(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, MonochromePen,
                         ::testing::Values(MonoCase{14, 1, 0, 1, monoNormalAttr},     // ordinary text
                                           MonoCase{14, 5, 0, 7, monoHighlightAttr},  // highlight background
                                           MonoCase{15, 4, 0, 7, monoHighlightAttr},  // alert box
                                           MonoCase{30, 1, 26, 1, monoBlinkingAttr},  // blinking
                                           MonoCase{7, 0, 0, 1, monoNormalAttr},      // exit colours
                                           MonoCase{31, 4, 26, 7, 0xFA}));

// The second applyPen starts from the pen the first one rewrote, so 26 has to map to itself. The
// pen goes from 30 on 1 to 26 on 1, then with background 5 to 26 on 7.
TEST(MonochromePen, RewrittenForegroundStaysWhenOnlyTheBackgroundChanges) {
    HeadlessPlatform platform;
    ScreenKit kit(platform);
    kit.colors.monochrome = true;
    kit.pen = {30, 1, 0};
    kit.applyPen();
    kit.pen.background = 5;
    kit.applyPen();
    EXPECT_EQ(kit.pen.foreground, 26);
    EXPECT_EQ(kit.currentAttribute(), 0xFA);
}

TEST(ColourPen, AppliesAsGivenAndSetsTheBorder) {
    HeadlessPlatform platform;
    ScreenKit kit(platform);
    kit.pen = {14, 1, 3};
    kit.applyPen();
    EXPECT_EQ(kit.currentAttribute(), normalAttr);
    EXPECT_EQ(platform.screenDevice.border(), 3);
    kit.printHighlighted(4, 4, "X");
    EXPECT_EQ(platform.screenDevice.cell(4, 4).attribute, highlightAttr);
    EXPECT_EQ(kit.pen.background, 1);  // back to normal after a highlight
}

// The background is reset to the normal one, not put back to the 4 it had, so a caller that prints
// in alert colours must set its pen again after a highlight.
TEST(PrintHighlighted, LeavesTheNormalBackgroundWhateverItWasBefore) {
    HeadlessPlatform platform;
    ScreenKit kit(platform);
    kit.pen = {15, 4, 0};
    kit.applyPen();
    kit.printHighlighted(2, 2, "A");
    EXPECT_EQ(kit.pen.background, kit.colors.normalBackground);
}

TEST(Boxes, MenuBoxFieldBoxAndArrow) {
    HeadlessPlatform platform;
    ScreenKit kit(platform);
    kit.useNormalColors();
    kit.printAt(14, 10, "OLD");
    // The argument is the top row: the box takes rows 13 to 15 and columns 3 to 78, which is 74
    // line characters and two corners.
    kit.drawMenuBox(13);
    EXPECT_EQ(platform.screenDevice.text(13, 3, 76), "\xC9" + std::string(74, '\xCD') + "\xBB");
    EXPECT_EQ(platform.screenDevice.text(14, 3, 1), "\xBA");
    EXPECT_EQ(platform.screenDevice.text(14, 78, 1), "\xBA");
    EXPECT_EQ(platform.screenDevice.text(14, 10, 3), "OLD");  // inside is not cleared
    EXPECT_EQ(platform.screenDevice.text(15, 3, 76), "\xC8" + std::string(74, '\xCD') + "\xBC");
    // The arrow goes on the row above the box, here 12, and hiding it writes a space there.
    kit.showSubmenuArrow(13);
    EXPECT_EQ(platform.screenDevice.cell(12, 40).character, 25);
    EXPECT_FALSE(platform.screenDevice.cursorVisible());
    kit.hideSubmenuArrow(13);
    EXPECT_EQ(platform.screenDevice.cell(12, 40).character, ' ');

    // Here the row is that of the field, so the box runs from 12 to 14. A width of 3 from column
    // 34 puts the right side at 34 + 3 + 1 = 38.
    kit.drawBlinkingFieldBox(13, 34, 3);
    EXPECT_EQ(platform.screenDevice.text(12, 34, 5), "\xC9\xCD\xCD\xCD\xBB");
    EXPECT_EQ(platform.screenDevice.text(14, 34, 5), "\xC8\xCD\xCD\xCD\xBC");
    EXPECT_EQ(platform.screenDevice.cell(13, 38).character, 0xBA);
    EXPECT_EQ(platform.screenDevice.cell(12, 34).attribute, blinkingAttr);
    EXPECT_EQ(kit.pen.foreground, 14);
    EXPECT_EQ(kit.currentAttribute(), normalAttr);
}

TEST(Frame, ClearWorkAreaLeavesFrameAndTitleBar) {
    HeadlessPlatform platform;
    ScreenKit kit(platform);
    kit.setPen(14, 1);
    kit.clearScreen();
    kit.drawScreenFrame();
    kit.drawMenuHeader();
    kit.printAt(10, 5, "Create Labels");
    // Row 5, which held a header prompt, and row 10 are blanked between their side borders, while
    // the title in row 3 stays.
    kit.clearWorkArea();
    const TextScreen& s = platform.screenDevice;
    EXPECT_EQ(s.text(1), "\xC9" + std::string(78, '\xCD') + "\xBB");
    EXPECT_EQ(s.text(25), "\xC8" + std::string(78, '\xCD') + "\xBC");
    EXPECT_EQ(s.text(3, 18, 5), "\xB3\xB3\xDD\xDD\xB3");
    EXPECT_EQ(s.text(10), "\xBA" + std::string(78, ' ') + "\xBA");
    EXPECT_EQ(s.text(5), "\xBA" + std::string(78, ' ') + "\xBA");
}

TEST(MenuHeader, KeyNamesStandOutInTheirSentences) {
    HeadlessPlatform platform;
    ScreenKit kit(platform);
    kit.setPen(14, 1);
    kit.drawMenuHeader();
    const TextScreen& s = platform.screenDevice;
    EXPECT_EQ(s.text(3, 18, 45), "\xB3\xB3\xDD\xDD\xB3          D I Z O V I Z E          \xB3\xB3\xDD\xDD\xB3");
    EXPECT_EQ(s.text(5, 15, 53), "Highlight your selection, then press the [Enter] key.");
    EXPECT_EQ(s.text(7, 18, 48), "Press the [Escape] key to change your selection.");
    EXPECT_EQ(s.cell(5, 55).attribute, normalAttr);
    // The sentence starts at column 15 and the bracket is its 42nd character, so the highlight
    // covers columns 56 to 62, brackets included.
    for (int c = 56; c < 63; ++c) EXPECT_EQ(s.cell(5, c).attribute, highlightAttr) << c;
    for (int c = 28; c < 36; ++c) EXPECT_EQ(s.cell(7, c).attribute, highlightAttr) << c;
    EXPECT_EQ(s.cell(7, 36).attribute, normalAttr);
}

TEST(AlertSound, TwoTonesAndTheCallReturnsBeforeTheTail) {
    HeadlessPlatform platform;
    ScreenKit kit(platform);
    const double start = platform.clockDevice.nowMs();
    kit.playAlertSound();
    // A reference to the device's own list, so the tones of the second alert show up in it as
    // well.
    const auto& t = platform.speakerDevice.tones;
    ASSERT_EQ(t.size(), 4u);
    EXPECT_NEAR(t[0].frequencyHz, 627.0, 0.1);
    EXPECT_NEAR(t[0].durationMs, 108.1, 0.1);
    EXPECT_EQ(t[1].frequencyHz, 0);
    EXPECT_NEAR(t[1].durationMs, 15.4, 0.1);
    EXPECT_NEAR(t[2].frequencyHz, 264.0, 0.1);
    EXPECT_NEAR(t[2].startMs - start, 123.6, 0.1);
    // Returns when the second tone has 10 units (17.2 ms) left to sound.
    EXPECT_NEAR(platform.clockDevice.nowMs() - start, 123.6 + 108.1 - 17.2, 0.1);

    // A second alert starts after the first one's tail.
    kit.playAlertSound();
    // The first call returned at about 214.5 ms, but its tones fill the time up to 247.2 ms; the
    // new alert must wait for that and not cut in.
    EXPECT_NEAR(t[4].startMs - start, 2 * 123.6, 0.1);
}

TEST(Keys, FlushDiscardsTypeAheadAndWaitTakesTheFirst) {
    HeadlessPlatform platform;
    ScreenKit kit(platform);
    kit.flushKeyboard();  // nothing waiting: returns at once
    test::typeKeys(platform.keyboardDevice, "ab");
    kit.flushKeyboard();
    EXPECT_FALSE(kit.keyWaiting());
    test::typeKeys(platform.keyboardDevice, "<Up>");
    EXPECT_EQ(kit.waitKey(), KeyEvent::extended(scan::up));
    // With no keys left the headless keyboard throws, so a test that waits for one key too many
    // fails and does not hang.
    EXPECT_THROW(kit.waitKey(), HeadlessKeysExhausted);
}

TEST(TextScreen, WritingNeverWrapsOrScrolls) {
    TextScreen s;
    // X and Y fill columns 79 and 80 and Z is dropped. The cursor stops at 81, one past the edge,
    // and not at 82.
    s.write(25, 79, "XYZ", normalAttr);
    EXPECT_EQ(s.text(25, 79, 2), "XY");
    EXPECT_EQ(s.text(1, 1, 1), " ");
    EXPECT_EQ(s.cursorRow(), 25);
    EXPECT_EQ(s.cursorColumn(), 81);
}

}  // namespace
}  // namespace tav
