// A keyboard-wedge scanner at the prompts: its burst of keys (each a few
// milliseconds after the one before, ended by Enter) is never a label count,
// and a burst that answers "press any key" leaves nothing behind. Keys with
// arrival times come on the fake clock as a scanner's would; keys typed by
// hand (no times) behave as they always did.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/headless/headless_platform.h"
#include "screens/database/database_flow.h"
#include "screens/entry/label_count_entry.h"
#include "screens/printing/illegal_character.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "tests/support/key_script.h"
#include "tests/support/program_harness.h"
#include "tests/support/session_fixture.h"

namespace tav {
namespace {

constexpr double scannerGapMs = 4;  // a scanner's pace
constexpr double typingGapMs = 140;

// The keys of a key script arriving gapMs apart, the first at firstMs on the clock.
// The whole burst is queued at once, under the keyboard's lock, so that a
// program running on its own thread never sees the first key of it alone.
void arriveAt(HeadlessKeyboard& keyboard, std::string_view script, double firstMs, double gapMs) {
    {
        std::lock_guard lock(keyboard.mutex);
        double at = firstMs;
        for (KeyEvent key : test::keyScript(script)) {
            keyboard.pushAtUnlocked(key, at);
            at += gapMs;
        }
    }
    keyboard.changed.notify_all();
}

class ScannerAtPrompts : public test::SessionOnHeadless {
protected:
    void SetUp() override {
        SessionOnHeadless::SetUp();
        session.kit.hideCursor();
        session.request.labelCount = 77;
    }
    // Keys arriving gapMs apart, from a little after now on.
    void arrive(std::string_view script, double gapMs, double afterMs = 1) {
        arriveAt(platform.keyboardDevice, script, platform.clockDevice.nowMs() + afterMs, gapMs);
    }
    std::optional<CountOutcome> count() {
        try {
            return runLabelCountEntry(session);
        } catch (const HeadlessKeysExhausted&) {
            return std::nullopt;  // still waiting at the prompt
        }
    }
    std::string field() { return platform.screenDevice.text(13, 35, 3); }
    size_t alerts() { return platform.speakerDevice.tones.size() / 4; }
};

struct BurstAtCount {
    const char* name;
    std::string_view keys;
    double gapMs;
    std::optional<CountOutcome> outcome;
    int labelCount;  // 77 before the prompt
    std::string_view field;
    size_t alerts;
};

class CountBursts : public ScannerAtPrompts, public ::testing::WithParamInterface<BurstAtCount> {};

TEST_P(CountBursts, Table) {
    const BurstAtCount& c = GetParam();
    arrive(c.keys, c.gapMs);
    EXPECT_EQ(count(), c.outcome) << c.name;
    EXPECT_EQ(session.request.labelCount, c.labelCount) << c.name;
    EXPECT_EQ(field(), c.field) << c.name;
    EXPECT_EQ(alerts(), c.alerts) << c.name;
}

constexpr auto accepted = CountOutcome::countAccepted;
constexpr std::optional<CountOutcome> waiting;

INSTANTIATE_TEST_SUITE_P(
    Keys, CountBursts,
    ::testing::Values(
        // The next product scanned before a count was typed: one alert, an empty field, nothing accepted.
        BurstAtCount{"CodeScanned", "SKU-1002<Enter>", scannerGapMs, waiting, 77, "   ", 1},
        BurstAtCount{"AllDigitCodeScanned", "4006381333931<Enter>", scannerGapMs, waiting, 77, "   ", 1},
        BurstAtCount{"ThreeDigitsScanned", "100<Enter>", scannerGapMs, waiting, 77, "   ", 1},
        BurstAtCount{"BurstReadAllAtOnce", "12<Enter>", 0, waiting, 77, "   ", 1},
        // Typed digits, at a person's pace, as ever.
        BurstAtCount{"TypedDigits", "12<Enter>", typingGapMs, accepted, 12, " 12", 0},
        BurstAtCount{"TypedFourthDigit", "1234<Enter>", typingGapMs, accepted, 123, "123", 1},
        BurstAtCount{"EnterTypedAlone", "<Enter>", typingGapMs, accepted, 1, "  1", 0},
        // Quick keys without an Enter at their end are typed keys.
        BurstAtCount{"QuickDigitsWithoutEnter", "12", scannerGapMs, waiting, 77, " 12", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScannerAtPrompts, AfterAScanTheCountIsTypedAsEver) {
    arrive("SKU-1002<Enter>", scannerGapMs);
    arrive("2<Enter>", typingGapMs, 500);
    EXPECT_EQ(count(), CountOutcome::countAccepted);
    EXPECT_EQ(session.request.labelCount, 2);
    EXPECT_EQ(field(), "  2");
    EXPECT_EQ(alerts(), 1u);
}

TEST_F(ScannerAtPrompts, KeysAfterTheStepEndsStayForTheNextStep) {
    // Escape ends the step inside a quick run of keys; the keys after it are the next step's.
    arrive("<Esc>AB", scannerGapMs);
    EXPECT_EQ(count(), CountOutcome::countCancelled);
    EXPECT_TRUE(session.kit.pollKey().isCharacter('A'));
    EXPECT_TRUE(session.kit.pollKey().isCharacter('B'));
}

TEST_F(ScannerAtPrompts, AScanAnsweringTheIllegalCharacterIsDroppedWhole) {
    arrive("SKU-2<Enter>", scannerGapMs);
    arrive("SKU-3<Enter>", scannerGapMs, 400);  // the next scan, a while later
    reportIllegalCharacter(session.kit, '_');
    EXPECT_EQ(platform.screenDevice.text(19, 10, 58), "ILLEGAL CHARACTER: { _ } IN PRODUCT CODE! -- PRESS ANY KEY");
    for (KeyEvent key : test::keyScript("SKU-3<Enter>")) EXPECT_EQ(session.kit.waitKey(), key);
    EXPECT_EQ(platform.keyboardDevice.pending(), 0u);
}

TEST_F(ScannerAtPrompts, KeysTypedAtTheIllegalCharacterAreOneKeyEach) {
    test::typeKeys(platform.keyboardDevice, "ab");
    reportIllegalCharacter(session.kit, '_');
    EXPECT_TRUE(session.kit.pollKey().isCharacter('b'));
}

TEST_F(ScannerAtPrompts, QuickKeysWithoutAnEnterAreNoScanAndStay) {
    arrive("ab", scannerGapMs);
    reportIllegalCharacter(session.kit, '_');
    EXPECT_TRUE(session.kit.pollKey().isCharacter('b'));
    const size_t before = alerts();
    arrive("<Enter>a<Left><Esc>", scannerGapMs);  // keys sent quickly, not a scan: each counts
    showRecordNotFound(session);
    EXPECT_EQ(alerts() - before, 3u);
}

TEST_F(ScannerAtPrompts, AScanAtTheRecordNotFoundBoxIsOneWrongKey) {
    arrive("SKU-9<Enter>", scannerGapMs);
    arrive("<Esc>XY<Enter>", scannerGapMs, 400);  // Escape, with the rest of a burst
    showRecordNotFound(session);
    EXPECT_EQ(alerts(), 1u);
    EXPECT_EQ(platform.keyboardDevice.pending(), 0u);
    EXPECT_TRUE(session.kit.pollKey().isNone());
}

TEST_F(ScannerAtPrompts, TypedKeysAtTheRecordNotFoundBoxEachSoundTheAlert) {
    test::typeKeys(platform.keyboardDevice, "ab<Enter><Esc>");
    showRecordNotFound(session);
    EXPECT_EQ(alerts(), 3u);
}

TEST_F(ScannerAtPrompts, AScanAtFilesNotFoundRestartsWithNothingLeft) {
    arrive("SKU-1<Enter>", scannerGapMs);
    EXPECT_THROW(showFilesNotFound(session), HeadlessRestart);
    EXPECT_EQ(platform.keyboardDevice.pending(), 0u);
}

// The case as it was found: an illegal character, then the next code
// scanned to dismiss the message; then that code scanned again.
TEST(ScannerInTheKeyboardFlow, TheScanAfterAnIllegalCharacterArrivesWhole) {
    test::ProgramHarness h;
    h.startAtMainMenu();
    h.type("<Enter><Enter><Enter><Enter>SKU_1<Enter><Enter>1<Enter>");
    h.settle();
    EXPECT_EQ(h.text(19, 10, 58), "ILLEGAL CHARACTER: { _ } IN PRODUCT CODE! -- PRESS ANY KEY");
    HeadlessKeyboard& keys = h.platform.keyboardDevice;
    arriveAt(keys, "SKU-2<Enter>", h.platform.clockDevice.nowMs() + 1, scannerGapMs);
    h.settle();
    EXPECT_EQ(h.text(8, 26, 50), std::string(50, ' '));
    EXPECT_EQ(h.screen().cursorRow(), 8);
    EXPECT_EQ(h.screen().cursorColumn(), 26);
    arriveAt(keys, "SKU-2<Enter>", h.platform.clockDevice.nowMs() + 300, scannerGapMs);
    h.settle();
    EXPECT_EQ(h.text(8, 26, 5), "SKU-2");
    EXPECT_EQ(h.screen().cursorRow(), 10);  // on to the text field
    EXPECT_TRUE(h.printed().empty());
}

}  // namespace
}  // namespace tav
