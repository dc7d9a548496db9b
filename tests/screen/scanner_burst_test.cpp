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
#include "tests/support/program_harness.h"
#include "tests/support/session_fixture.h"

namespace tav {
namespace {

constexpr double scannerGapMs = 4;  // a scanner's pace
constexpr double typingGapMs = 140;

class ScannerAtPrompts : public test::SessionOnHeadless {
protected:
    void SetUp() override {
        SessionOnHeadless::SetUp();
        session.kit.hideCursor();
        session.request.labelCount = 77;
    }
    // Characters arriving gapMs apart, from a little after now on.
    void arrive(std::string_view characters, double gapMs, double afterMs = 1) {
        platform.keys.typeAt(characters, platform.clockDevice.nowMs() + afterMs, gapMs);
    }
    std::optional<CountOutcome> count() {
        try {
            return runLabelCountEntry(session);
        } catch (const HeadlessKeysExhausted&) {
            return std::nullopt;  // still waiting at the prompt
        }
    }
    std::string field() { return platform.screen_.text(13, 35, 3); }
    size_t alerts() { return platform.sound.tones.size() / 4; }
};

struct BurstAtCount {
    const char* name;
    std::string_view characters;
    double gapMs;
    std::optional<CountOutcome> outcome;
    int labelCount;  // 77 before the prompt
    std::string_view field;
    size_t alerts;
};

class CountBursts : public ScannerAtPrompts, public ::testing::WithParamInterface<BurstAtCount> {};

TEST_P(CountBursts, Table) {
    const BurstAtCount& c = GetParam();
    arrive(c.characters, c.gapMs);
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
        BurstAtCount{"CodeScanned", "SKU-1002\r", scannerGapMs, waiting, 77, "   ", 1},
        BurstAtCount{"AllDigitCodeScanned", "4006381333931\r", scannerGapMs, waiting, 77, "   ", 1},
        BurstAtCount{"ThreeDigitsScanned", "100\r", scannerGapMs, waiting, 77, "   ", 1},
        BurstAtCount{"BurstReadAllAtOnce", "12\r", 0, waiting, 77, "   ", 1},
        // Typed digits, at a person's pace, as ever.
        BurstAtCount{"TypedDigits", "12\r", typingGapMs, accepted, 12, " 12", 0},
        BurstAtCount{"TypedFourthDigit", "1234\r", typingGapMs, accepted, 123, "123", 1},
        BurstAtCount{"EnterTypedAlone", "\r", typingGapMs, accepted, 1, "  1", 0},
        // Quick keys without an Enter at their end are typed keys.
        BurstAtCount{"QuickDigitsWithoutEnter", "12", scannerGapMs, waiting, 77, " 12", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScannerAtPrompts, AfterAScanTheCountIsTypedAsEver) {
    arrive("SKU-1002\r", scannerGapMs);
    arrive("2\r", typingGapMs, 500);
    EXPECT_EQ(count(), CountOutcome::countAccepted);
    EXPECT_EQ(session.request.labelCount, 2);
    EXPECT_EQ(field(), "  2");
    EXPECT_EQ(alerts(), 1u);
}

TEST_F(ScannerAtPrompts, KeysAfterTheStepEndsStayForTheNextStep) {
    // Escape ends the step inside a quick run of keys; the keys after it are the next step's.
    arrive(
        "\x1b"
        "AB",
        scannerGapMs);
    EXPECT_EQ(count(), CountOutcome::countCancelled);
    EXPECT_TRUE(session.kit.pollKey().isCharacter('A'));
    EXPECT_TRUE(session.kit.pollKey().isCharacter('B'));
}

TEST_F(ScannerAtPrompts, AScanAnsweringTheIllegalCharacterIsDroppedWhole) {
    arrive("SKU-2\r", scannerGapMs);
    arrive("SKU-3\r", scannerGapMs, 400);  // the next scan, a while later
    reportIllegalCharacter(session.kit, '_');
    EXPECT_EQ(platform.screen_.text(19, 10, 58), "ILLEGAL CHARACTER: { _ } IN PRODUCT CODE! -- PRESS ANY KEY");
    const std::string next = "SKU-3\r";
    for (char c : next) EXPECT_TRUE(session.kit.waitKey().isCharacter(c == '\r' ? key::enter : c));
    EXPECT_EQ(platform.keys.pending(), 0u);
}

TEST_F(ScannerAtPrompts, KeysTypedAtTheIllegalCharacterAreOneKeyEach) {
    platform.keys.type("ab");
    reportIllegalCharacter(session.kit, '_');
    EXPECT_TRUE(session.kit.pollKey().isCharacter('b'));
}

TEST_F(ScannerAtPrompts, AScanAtTheRecordNotFoundBoxIsOneWrongKey) {
    arrive("SKU-9\r", scannerGapMs);
    arrive(
        "\x1b"
        "XY\r",
        scannerGapMs, 400);  // Escape, with the rest of a burst
    showRecordNotFound(session);
    EXPECT_EQ(alerts(), 1u);
    EXPECT_EQ(platform.keys.pending(), 0u);
    EXPECT_TRUE(session.kit.pollKey().isNone());
}

TEST_F(ScannerAtPrompts, TypedKeysAtTheRecordNotFoundBoxEachSoundTheAlert) {
    platform.keys.type("ab\r\x1b");
    showRecordNotFound(session);
    EXPECT_EQ(alerts(), 3u);
}

TEST_F(ScannerAtPrompts, AScanAtFilesNotFoundRestartsWithNothingLeft) {
    arrive("SKU-1\r", scannerGapMs);
    EXPECT_THROW(showFilesNotFound(session), HeadlessRestart);
    EXPECT_EQ(platform.keys.pending(), 0u);
}

// The case as it was found: an illegal character, then the next code
// scanned to dismiss the message; then that code scanned again.
TEST(ScannerInTheKeyboardFlow, TheScanAfterAnIllegalCharacterArrivesWhole) {
    test::ProgramHarness h;
    h.startAtMainMenu();
    h.type("\r\r\r\rSKU_1\r\r1\r");
    h.settle();
    EXPECT_EQ(h.text(19, 10, 58), "ILLEGAL CHARACTER: { _ } IN PRODUCT CODE! -- PRESS ANY KEY");
    HeadlessKeyboard& keys = h.platform.keys;
    keys.typeAt("SKU-2\r", h.platform.clockDevice.nowMs() + 1, scannerGapMs);
    h.settle();
    EXPECT_EQ(h.text(8, 26, 50), std::string(50, ' '));
    EXPECT_EQ(h.screen().cursorRow(), 8);
    EXPECT_EQ(h.screen().cursorColumn(), 26);
    keys.typeAt("SKU-2\r", h.platform.clockDevice.nowMs() + 300, scannerGapMs);
    h.settle();
    EXPECT_EQ(h.text(8, 26, 5), "SKU-2");
    EXPECT_EQ(h.screen().cursorRow(), 10);  // on to the text field
    EXPECT_TRUE(h.printed().empty());
}

}  // namespace
}  // namespace tav
