// The label count prompt: its key table, the sounds and the field it leaves.
#include "screens/entry/label_count_entry.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/headless/headless_platform.h"
#include "screens/session.h"
#include "tests/support/key_script.h"
#include "tests/support/session_fixture.h"

namespace tav {
namespace {

using namespace test;

class CountPrompt : public test::SessionOnHeadless {
protected:
    void SetUp() override {
        SessionOnHeadless::SetUp();
        // The tests expect a hidden cursor after the prompt, so it is hidden before the prompt
        // starts.
        session.kit.hideCursor();
        // None of the scripts enters 77, so finding it afterwards means the prompt did not store a
        // count.
        session.request.labelCount = 77;
    }
    // Runs the prompt on the script. When the keys run out, the headless keyboard throws out of
    // the middle of the prompt; that becomes nullopt, meaning it was still waiting, and the screen
    // keeps its state of that moment.
    std::optional<CountOutcome> count(std::string_view script) {
        test::typeKeys(platform.keyboardDevice, script);
        try {
            return runLabelCountEntry(session);
        } catch (const HeadlessKeysExhausted&) {
            return std::nullopt;
        }
    }
    std::string field() { return platform.screenDevice.text(13, 35, 3); }
    // One alert leaves four entries in the tone list, as AlertIsTheTwoTones checks, so eight
    // entries count as two alerts.
    size_t alerts() { return platform.speakerDevice.tones.size() / 4; }
};

TEST_F(CountPrompt, DrawsPromptBlinkingBoxAndEmptyField) {
    ASSERT_FALSE(count(""));
    const TextScreen& screen = platform.screenDevice;
    EXPECT_EQ(screen.text(13, 3, 27), "NUMBER OF LABELS TO PRINT: ");
    EXPECT_EQ(screen.cell(13, 3).attribute, normalAttr);
    // Double-line box characters of code page 437. The box is five columns wide, 34 to 38, around
    // the three cells of the field.
    EXPECT_EQ(screen.text(12, 34, 5), "\xC9\xCD\xCD\xCD\xBB");
    EXPECT_EQ(screen.text(13, 34, 5), "\xBA   \xBA");
    EXPECT_EQ(screen.text(14, 34, 5), "\xC8\xCD\xCD\xCD\xBC");
    for (int row = 12; row <= 14; ++row) {
        EXPECT_EQ(screen.cell(row, 34).attribute, blinkingAttr);
        EXPECT_EQ(screen.cell(row, 38).attribute, blinkingAttr);
    }
    for (int c = 35; c <= 37; ++c) EXPECT_EQ(screen.cell(13, c).attribute, highlightAttr);
    EXPECT_FALSE(screen.cursorVisible());
    // Drawing the blinking box and the highlighted field must not leave the pen on another
    // foreground colour.
    EXPECT_EQ(session.kit.pen.foreground, 14);
}

struct CountCase {
    std::string_view name;
    std::string_view keys;
    // Empty means the script ended while the prompt still waited for a key.
    std::optional<CountOutcome> outcome;
    int labelCount;          // 77 is the value before the prompt
    std::string_view field;  // the three cells of the field afterwards
    size_t alerts;
};

class CountKeys : public CountPrompt, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountKeys, Table) {
    const CountCase& c = GetParam();
    // Has to come first: the checks below read the session, screen and speaker as this call leaves
    // them.
    EXPECT_EQ(count(c.keys), c.outcome);
    EXPECT_EQ(session.request.labelCount, c.labelCount);
    EXPECT_EQ(field(), c.field);
    EXPECT_EQ(alerts(), c.alerts);
    // Clearing and redrawing digits must keep the field's colours, whichever keys did it.
    for (int col = 35; col <= 37; ++col) EXPECT_EQ(platform.screenDevice.cell(13, col).attribute, highlightAttr);
    EXPECT_FALSE(platform.screenDevice.cursorVisible());
}

constexpr auto accepted = CountOutcome::countAccepted;
constexpr auto cancelled = CountOutcome::countCancelled;
// Default-constructed, so it equals the nullopt that count() returns when the keys run out.
constexpr std::optional<CountOutcome> waiting;

// The number and the field are separate results: "05" stores 5 but still shows " 05", while "000"
// stores 1 and the field is rewritten to "  1". In "1234" the fourth digit sounds an alert and is
// dropped, leaving 123. Escape first clears digits and cancels only on an empty field, and
// cancelling leaves 77 in place. The names become test names, so they must be unique and free of
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Keys, CountKeys,
    ::testing::Values(CountCase{"EnterOnEmptyMeansOne", "<Enter>", accepted, 1, "  1", 0},
                      CountCase{"ZeroMeansOne", "0<Enter>", accepted, 1, "  1", 0},
                      CountCase{"ZerosMeanOne", "000<Enter>", accepted, 1, "  1", 0},
                      CountCase{"RightAligned", "7", waiting, 77, "  7", 0},
                      CountCase{"LeadingZeroKept", "05<Enter>", accepted, 5, " 05", 0},
                      CountCase{"Largest", "999<Enter>", accepted, 999, "999", 0},
                      CountCase{"FourthDigitSoundsAndIsDropped", "1234<Enter>", accepted, 123, "123", 1},
                      CountCase{"BackspaceRemovesTheLastDigit", "123<BS><Enter>", accepted, 12, " 12", 0},
                      CountCase{"LeftRemovesTheLastDigit", "123<Left><Enter>", accepted, 12, " 12", 0},
                      CountCase{"RightRemovesTheLastDigit", "123<Right><Enter>", accepted, 12, " 12", 0},
                      CountCase{"BackspaceOnEmptySounds", "<BS>", waiting, 77, "   ", 1},
                      CountCase{"LeftAndRightOnEmptySound", "<Left><Right>4<Enter>", accepted, 4, "  4", 2},
                      CountCase{"DeleteClears", "12<Del>3<Enter>", accepted, 3, "  3", 0},
                      CountCase{"DeleteOnEmptyIsSilent", "<Del>", waiting, 77, "   ", 0},
                      CountCase{"EscapeWithDigitsClears", "12<Esc>", waiting, 77, "   ", 0},
                      CountCase{"EscapeTwiceCancels", "12<Esc><Esc>", cancelled, 77, "   ", 0},
                      CountCase{"EscapeOnEmptyCancels", "<Esc>", cancelled, 77, "   ", 0},
                      CountCase{"OtherKeysAreIgnoredSilently", "a <Tab>.<F1><Up><Home><Ins>8<Enter>", accepted, 8,
                                "  8", 0},
                      CountCase{"ClearedFieldStartsAgain", "99<Esc>1<Enter>", accepted, 1, "  1", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CountPrompt, AlertIsTheTwoTones) {
    ASSERT_FALSE(count("<BS>"));
    ASSERT_EQ(platform.speakerDevice.tones.size(), 4u);
    EXPECT_NEAR(platform.speakerDevice.tones[0].frequencyHz, 627.0, 0.1);
    // An entry of frequency 0 separates the higher tone from the lower one.
    EXPECT_EQ(platform.speakerDevice.tones[1].frequencyHz, 0);
    EXPECT_NEAR(platform.speakerDevice.tones[2].frequencyHz, 264.0, 0.1);
}

}  // namespace
}  // namespace tav
