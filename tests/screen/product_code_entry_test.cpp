// The database flow's product code prompt: drawing, key table, sounds and the
// right-aligned field.
#include "screens/entry/product_code_entry.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/headless/headless_platform.h"
#include "screens/session.h"
#include "tests/support/key_script.h"
#include "tests/support/session_fixture.h"

namespace tav {
namespace {

using namespace test;

class CodePrompt : public test::SessionOnHeadless {
protected:
    void SetUp() override {
        SessionOnHeadless::SetUp();
        // A value from before the prompt shows whether an unfinished or abandoned entry leaves the
        // request alone.
        session.request.productCode = "OLD";
        // Rows 4 to 24 start full of x, so a cell the prompt blanks differs from one it leaves
        // alone.
        for (int row = 4; row <= 24; ++row) session.kit.printAt(row, 2, std::string(78, 'x'));
    }
    // The outcome, or nothing when the prompt still waits for a key.
    std::optional<CodeEntryOutcome> enter(std::string_view script) {
        // The whole script is queued before the prompt starts. When it runs out without an
        // outcome, the exception unwinds the prompt, and the screen, tones and request stay as
        // they were for the checks.
        test::typeKeys(platform.keyboardDevice, script);
        try {
            return runProductCodeEntry(session);
        } catch (const HeadlessKeysExhausted&) {
            return std::nullopt;
        }
    }
    std::string field() { return platform.screenDevice.text(7, 33, 16); }
    // Four tones make one alert here, and the division drops an unfinished group of tones, so 16
    // tones count as 4.
    size_t alerts() { return platform.speakerDevice.tones.size() / 4; }
};

TEST_F(CodePrompt, DrawsPromptFieldHintAndBlinkingBox) {
    // An empty script stops the prompt at its first wait, so what follows is the screen as first
    // drawn.
    ASSERT_FALSE(enter(""));
    const TextScreen& s = platform.screenDevice;
    EXPECT_EQ(s.text(7, 2, 30), " ENTER OR SCAN PRODUCT CODE:  ");
    EXPECT_EQ(s.cell(7, 3).attribute, normalAttr);
    EXPECT_EQ(field(), std::string(16, ' '));
    for (int c = 33; c <= 48; ++c) EXPECT_EQ(s.cell(7, c).attribute, highlightAttr);
    // The hint starts at column 21 and "Use the " takes eight cells, so the eight of "[Escape]"
    // are columns 29 to 36.
    EXPECT_EQ(s.text(22, 21, 38), "Use the [Escape] key to return to Menu");
    EXPECT_EQ(s.cell(22, 28).attribute, normalAttr);
    for (int c = 29; c <= 36; ++c) EXPECT_EQ(s.cell(22, c).attribute, highlightAttr);
    EXPECT_EQ(s.cell(22, 37).attribute, normalAttr);
    EXPECT_EQ(s.text(6, 32, 18), "\xC9" + std::string(16, '\xCD') + "\xBB");
    EXPECT_EQ(s.text(8, 32, 18), "\xC8" + std::string(16, '\xCD') + "\xBC");
    for (int row = 6; row <= 8; ++row) {
        EXPECT_EQ(s.cell(row, 32).attribute, blinkingAttr);
        EXPECT_EQ(s.cell(row, 49).attribute, blinkingAttr);
    }
    // Rows 6 to 23 blanked from column 2 to 79; rows 4, 5 and 24 untouched.
    EXPECT_EQ(s.text(12, 2, 78), std::string(78, ' '));
    EXPECT_EQ(s.text(23, 2, 78), std::string(78, ' '));
    EXPECT_EQ(s.text(5, 2, 78), std::string(78, 'x'));
    EXPECT_EQ(s.text(24, 2, 78), std::string(78, 'x'));
    EXPECT_EQ(session.kit.pen.foreground, 14);
    EXPECT_EQ(session.kit.pen.background, 1);
}

struct CodeCase {
    std::string_view name;
    std::string_view keys;
    std::optional<CodeEntryOutcome> outcome;
    std::string_view productCode;  // "OLD" is the value before the prompt
    std::string_view field;
    size_t alerts;
};

class CodeKeys : public CodePrompt, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(CodeKeys, Table) {
    const CodeCase& c = GetParam();
    EXPECT_EQ(enter(c.keys), c.outcome);
    EXPECT_EQ(session.request.productCode, c.productCode);
    EXPECT_EQ(field(), c.field);
    EXPECT_EQ(alerts(), c.alerts);
    // The highlight has to cover all sixteen cells after editing too, not just those that hold
    // characters.
    for (int col = 33; col <= 48; ++col) EXPECT_EQ(platform.screenDevice.cell(7, col).attribute, highlightAttr);
}

constexpr auto entered = CodeEntryOutcome::codeEntered;
// CodeCase holds only a view of its field text, so this string has static lifetime and outlives
// the cases that refer to it.
const std::string sixteen(16, ' ');

// Of twenty scanned letters sixteen fit and four sound, then Enter takes the sixteen. Ignored keys
// are silent, as is Enter on an empty field, while each Backspace, Left or Right with nothing to
// remove sounds. From ABCD these three keys leave A.
INSTANTIATE_TEST_SUITE_P(
    Keys, CodeKeys,
    ::testing::Values(
        CodeCase{"LettersBecomeUpperCase", "abc<Enter>", entered, "ABC", "             ABC", 0},
        CodeCase{"FiveCharactersEndAtColumn48", "12345", std::nullopt, "OLD", "           12345", 0},
        CodeCase{"ScannerSendsTwentyCharacters", "ABCDEFGHIJKLMNOPQRST<Enter>", entered, "ABCDEFGHIJKLMNOP",
                 "ABCDEFGHIJKLMNOP", 4},
        CodeCase{"EnterOnEmptyIsIgnored", "<Enter><Enter>7<Enter>", entered, "7", "               7", 0},
        CodeCase{"SpaceTabAndHighCharactersAreIgnored", "A <Tab>\x7f\x80\xff<^A>B<Enter>", entered, "AB",
                 "              AB", 0},
        CodeCase{"PunctuationIsAccepted", "#!~<Enter>", entered, "#!~", "             #!~", 0},
        CodeCase{"OtherExtendedKeysAreIgnored", "A<Up><Home><F1><Ins>B<Enter>", entered, "AB", "              AB", 0},
        CodeCase{"BackspaceLeftAndRightRemoveTheLast", "ABCD<BS><Left><Right>", std::nullopt, "OLD", "               A",
                 0},
        CodeCase{"DeletingFromEmptySounds", "<BS><Left><Right>", std::nullopt, "OLD", sixteen, 3},
        CodeCase{"DeleteEmptiesAFullField", "ABCDEFGHIJKLMNOP<Del>XY<Enter>", entered, "XY", "              XY", 0},
        CodeCase{"EscapeWithACodeStartsAgain", "ABC<Esc>D<Enter>", entered, "D", "               D", 0},
        CodeCase{"SeventeenthCharacterSounds", "ABCDEFGHIJKLMNOPQ", std::nullopt, "OLD", "ABCDEFGHIJKLMNOP", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CodePrompt, EscapeOnEmptyLeavesWithTheWorkAreaCleared) {
    EXPECT_EQ(enter("AB<BS><BS><Esc>"), CodeEntryOutcome::backToMenu);
    EXPECT_EQ(session.request.productCode, "OLD");
    // Rows 4, 5 and 24 are included: drawing the prompt left them alone, but leaving it clears
    // them as well.
    for (int row = 4; row <= 24; ++row) EXPECT_EQ(platform.screenDevice.text(row, 2, 78), std::string(78, ' ')) << row;
    EXPECT_EQ(session.kit.currentAttribute(), normalAttr);
}

TEST_F(CodePrompt, EscapeWithACodeRedrawsPromptAndBoxButKeepsOtherRows) {
    bool first = true;
    // Called when the key queue is empty. The first call comes once "AB" has been read; the second
    // comes when the prompt waits again after its redraw, and the exception ends it there. The
    // handler is passed the keyboard's lock, so it queues with pushUnlocked.
    platform.keyboardDevice.idleHandler = [&](std::unique_lock<std::mutex>&) {
        if (!first) throw HeadlessKeysExhausted{};
        first = false;
        // While "AB" stands in the field: text elsewhere, a spoilt box corner, then Escape.
        platform.screenDevice.write(12, 5, "kept", normalAttr);
        platform.screenDevice.write(6, 32, "x", normalAttr);
        platform.keyboardDevice.pushUnlocked(test::oneKey("<Esc>"));
    };
    ASSERT_FALSE(enter("AB"));
    EXPECT_EQ(field(), sixteen);
    // The corner returns only if the box is drawn again, while the text on row 12 would be lost if
    // the whole area were blanked.
    EXPECT_EQ(platform.screenDevice.text(12, 5, 4), "kept");
    EXPECT_EQ(platform.screenDevice.text(6, 32, 1), "\xC9");
    EXPECT_EQ(platform.screenDevice.cell(6, 32).attribute, blinkingAttr);
    EXPECT_EQ(platform.screenDevice.text(7, 3, 28), "ENTER OR SCAN PRODUCT CODE: ");
}

}  // namespace
}  // namespace tav
