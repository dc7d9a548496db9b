// The label entry screen, driven by scripted keys on the headless platform.
// A script that ends while the editor still waits leaves the screen as it was
// at that moment, so the cursor and the cells can be checked mid-edit.
#include "screens/entry/label_entry.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/headless/headless_platform.h"
#include "screens/session.h"
#include "tests/support/key_script.h"
#include "tests/support/session_fixture.h"

namespace tav {
namespace {

using namespace test;

class EntryScreen : public test::SessionOnHeadless {
protected:
    // Runs the entry screen on the keys; no outcome when the keys ran out first.
    std::optional<EntryOutcome> enter(TextMode mode, std::string_view script) {
        // The entry screen takes the text mode from the session, so it must be set before the
        // call. It decides whether row 10 is a field at all.
        session.options.textMode = mode;
        test::typeKeys(platform.keyboardDevice, script);
        try {
            return runLabelEntry(session);
        } catch (const HeadlessKeysExhausted&) {
            // The exception leaves the editor in mid-edit, and nothing is tidied up on the way
            // out. That is what lets a test look at the cursor and half-typed fields.
            return std::nullopt;
        }
    }
    // Row 8 is the product field and row 10 the text field; both cover the 50 columns from 26 to
    // 75.
    std::string field(int row) { return platform.screenDevice.text(row, 26, 50); }
    int cursorRow() { return platform.screenDevice.cursorRow(); }
    int cursorColumn() { return platform.screenDevice.cursorColumn(); }
};

// Fills a short expectation up to the field width, so that "ABC" also demands 47 blanks behind it.
std::string padded(std::string_view text) {
    std::string s(text);
    s.resize(50, ' ');
    return s;
}

TEST_F(EntryScreen, DrawsTheScreenInOrderAndWaitsOnTheProductField) {
    // Stands in for remains of an earlier screen; the check of row 15 below shows that the entry
    // screen clears them.
    platform.screenDevice.write(15, 2, "left over from the menus", normalAttr);
    EXPECT_FALSE(enter(TextMode::descriptionAndPrice, ""));
    const TextScreen& screen = platform.screenDevice;
    EXPECT_EQ(screen.text(15, 2, 78), std::string(78, ' '));
    EXPECT_EQ(screen.text(22, 21, 38), "Use the [Escape] key to return to Menu");
    EXPECT_EQ(screen.cell(22, 21).attribute, normalAttr);
    // "Use the " takes 8 cells from column 21, so the 8 characters of "[Escape]" occupy columns 29
    // to 36. They are highlighted and the rest of the line is not.
    for (int c = 29; c < 37; ++c) EXPECT_EQ(screen.cell(22, c).attribute, highlightAttr) << c;
    EXPECT_EQ(screen.cell(22, 37).attribute, normalAttr);
    // A ruler over the fields: the digit above column 26 is 1, and the bar on row 7 marks each
    // tenth position, first at column 35.
    EXPECT_EQ(screen.text(6, 26, 50), "12345678901234567890123456789012345678901234567890");
    EXPECT_EQ(screen.text(7, 26, 50), "         |         |         |         |         |");
    EXPECT_EQ(screen.text(8, 4, 22), "ENTER/SCAN PRODUCT #: ");
    for (int row : {8, 10}) {
        for (int c = 26; c <= 75; ++c) ASSERT_EQ(screen.cell(row, c).attribute, highlightAttr) << row << "," << c;
        // The first cell past the field must be plain, or the field would look wider than its 50
        // characters.
        EXPECT_EQ(screen.cell(row, 76).attribute, normalAttr);
        EXPECT_EQ(field(row), std::string(50, ' '));
    }
    EXPECT_EQ(cursorRow(), 8);
    EXPECT_EQ(cursorColumn(), 26);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorStartLine(), 6);
    EXPECT_EQ(screen.cursorEndLine(), 7);
}

TEST_F(EntryScreen, CursorShapeComesFromTheColorScheme) {
    session.kit.colors.cursorStartLine = 12;
    session.kit.colors.cursorEndLine = 13;
    // Types and moves before the check, so the shape has to hold through an edit as well as on the
    // first draw.
    EXPECT_FALSE(enter(TextMode::noText, "A<Home>"));
    EXPECT_EQ(platform.screenDevice.cursorStartLine(), 12);
    EXPECT_EQ(platform.screenDevice.cursorEndLine(), 13);
}

struct LabelCase {
    TextMode mode;
    std::string_view label;  // 21 characters at row 10, column 4, or empty
};

class TextFieldLabel : public EntryScreen, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(TextFieldLabel, Row10ShowsTheLabelOfTheTextMode) {
    EXPECT_FALSE(enter(GetParam().mode, ""));
    const TextScreen& screen = platform.screenDevice;
    // Without text, row 10 has neither label nor highlighted cells. The blank row alone would not
    // show that, since an empty field is blank too.
    if (GetParam().label.empty()) {
        EXPECT_EQ(screen.text(10, 2, 78), std::string(78, ' '));
        EXPECT_EQ(screen.cell(10, 26).attribute, normalAttr);
    } else {
        EXPECT_EQ(screen.text(10, 4, 22), std::string(GetParam().label) + " ");
        // The labels are padded in front so that each one ends with its colon in column 24, 4 + 21
        // - 1.
        EXPECT_EQ(screen.cell(10, 24).character, ':');
        EXPECT_EQ(screen.cell(10, 26).attribute, highlightAttr);
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, TextFieldLabel,
                         ::testing::Values(LabelCase{TextMode::noText, ""},
                                           LabelCase{TextMode::descriptionOnly, " PRODUCT DESCRIPTION:"},
                                           LabelCase{TextMode::priceOnly, "       PRODUCT PRICE:"},
                                           LabelCase{TextMode::descriptionAndPrice, " DESCRIPTION & PRICE:"}));

// Edits that stop while the editor waits: the fields and the cursor then.
struct EditCase {
    std::string_view name;
    TextMode mode;
    std::string_view keys;
    std::string_view productField, textField;  // trailing blanks implied
    // Typing moves the cursor but not the column the editor remembers, and Tab, Up and Down go to
    // the remembered one. So "ABC" then Down lands on column 26, while End followed by Up lands on
    // 75.
    int row, column;                           // where the cursor stands
};

class Editing : public EntryScreen, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Editing, FieldsAndCursor) {
    const EditCase& c = GetParam();
    // A script in this table must stop before the entry is accepted or left, because the cursor
    // and fields are checked as they stand during editing.
    ASSERT_FALSE(enter(c.mode, c.keys));
    EXPECT_EQ(field(8), padded(c.productField));
    // In noText mode row 10 is no field, so the textField of such a case is not compared.
    if (c.mode != TextMode::noText) {
        EXPECT_EQ(field(10), padded(c.textField));
    }
    EXPECT_EQ(cursorRow(), c.row);
    EXPECT_EQ(cursorColumn(), c.column);
    // Blanking the fields or refusing a code must put the highlight back, not plain blanks.
    for (int col = 26; col <= 75; ++col) EXPECT_EQ(platform.screenDevice.cell(8, col).attribute, highlightAttr);
    EXPECT_TRUE(platform.speakerDevice.tones.empty());
}

// 26 letters, 10 digits and 14 small letters make exactly 50 characters. The small ones show where
// letters are raised to capitals.
constexpr std::string_view fifty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmn";
constexpr std::string_view fiftyUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMN";

// In "ABCD<BS><BS>X" the cursor goes from column 30 back to 28, X replaces C, and it ends on 29:
// nothing is deleted or shifted. At column 75 the cursor stays put, so V, W, X, Y and Z overwrite
// one another and Z remains. Del writes a blank and advances, which turns ABCD into "A CD". A code
// that is empty or all blanks sends the cursor back to column 26 of row 8 and leaves the text
// field alone.
INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(
        EditCase{"FiftyCharactersFillTheField", TextMode::priceOnly,
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmn", fiftyUpper, "", 8, 75},
        EditCase{"FurtherCharactersReplaceColumn75", TextMode::priceOnly,
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnVWXYZ",
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMZ", "", 8, 75},
        EditCase{"TypingAdvancesTheCursor", TextMode::priceOnly, "ABC", "ABC", "", 8, 29},
        EditCase{"BackspaceOnlyMoves", TextMode::priceOnly, "ABCD<BS><BS>X", "ABXD", "", 8, 29},
        EditCase{"LeftOnlyMoves", TextMode::priceOnly, "ABCD<Left><Left>X", "ABXD", "", 8, 29},
        EditCase{"BackspaceAndLeftStopAtColumn26", TextMode::priceOnly, "<BS><Left>", "", "", 8, 26},
        EditCase{"DelIsATypedSpace", TextMode::priceOnly, "ABCD<Home><Right><Del>", "A CD", "", 8, 28},
        EditCase{"DownAfterTypingGoesToColumn26", TextMode::priceOnly, "ABC<Down>", "ABC", "", 10, 26},
        EditCase{"TabReturnsToTheRememberedColumn", TextMode::priceOnly, "ABC<Tab>", "ABC", "", 8, 26},
        EditCase{"TypingAfterTabOverwrites", TextMode::priceOnly, "ABC<Tab>X", "XBC", "", 8, 27},
        EditCase{"RightAt75Stays", TextMode::priceOnly, "<End><Right>", "", "", 8, 75},
        EditCase{"RightMovesFromWhereTypingLeftTheCursor", TextMode::priceOnly, "AB<Right>C", "AB C", "", 8, 30},
        EditCase{"EndIsTheLastColumnNotTheText", TextMode::priceOnly, "AB<End>Z",
                 "AB                                               Z", "", 8, 75},
        EditCase{"HomeGoesToColumn26", TextMode::priceOnly, "<End><Home>", "", "", 8, 26},
        EditCase{"UpKeepsTheRememberedColumn", TextMode::priceOnly, "<Enter><End><Up>", "", "", 8, 75},
        EditCase{"UpOnTheProductRowIsIgnored", TextMode::priceOnly, "AB<Up>C", "ABC", "", 8, 29},
        EditCase{"EnterOnAnEmptyProductFieldMovesToRow10", TextMode::priceOnly, "<Enter>", "", "", 10, 26},
        EditCase{"LowerCaseOnlyOnTheProductRow", TextMode::descriptionOnly, "abc-1<Enter>abc-1", "ABC-1", "abc-1", 10,
                 31},
        EditCase{"DownWithoutTextFieldIsIgnored", TextMode::noText, "AB<Down>C", "ABC", "", 8, 29},
        EditCase{"OtherExtendedKeysChangeNothing", TextMode::priceOnly, "AB<Ins><PgUp><PgDn><F1><F10><AltD>C", "ABC",
                 "", 8, 29},
        EditCase{"ControlCharactersAreIgnored", TextMode::priceOnly, "A<^A><^L><^Z>B", "AB", "", 8, 28},
        EditCase{"EscapeAwayFromColumn26BlanksBothFields", TextMode::priceOnly, "AB<Enter>1.95<Esc>", "", "", 8, 26},
        EditCase{"EscapeOnRow10AtColumn26BlanksToo", TextMode::priceOnly, "AB<Enter><Esc>", "", "", 8, 26},
        EditCase{"EmptyCodeIsRefusedSilently", TextMode::priceOnly, "<Enter>1.95<Enter>", "", "1.95", 8, 26},
        EditCase{"RefusedCodeKeepsTheHighlightColours", TextMode::noText, "   <Enter>X", "X", "", 8, 27}),
    [](const auto& info) { return std::string(info.param.name); });

// Entries that are accepted: what lands in the request.
struct AcceptCase {
    std::string_view name;
    TextMode mode;
    // Must end with the Enter that accepts: on row 8 in noText mode, otherwise on row 10.
    std::string_view keys;
    std::string_view productCode, textLine;
};

class Accepting : public EntryScreen, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(Accepting, ReadsBothFieldsBackAndTrimsThem) {
    const AcceptCase& c = GetParam();
    // Set beforehand so that the cases with no text prove the line is emptied and not just left
    // untouched.
    session.request.textLine = "left over";
    ASSERT_EQ(enter(c.mode, c.keys), EntryOutcome::entered);
    // The code loses blanks on both sides, the text only those at its end: "   AB 12   " becomes
    // "AB 12", while "  1.95  " becomes "  1.95".
    EXPECT_EQ(session.request.productCode, c.productCode);
    EXPECT_EQ(session.request.textLine, c.textLine);
    // An accepted entry parks the hidden cursor in the top left corner and goes back to the normal
    // attribute, so that what draws next does not inherit the field's highlight.
    EXPECT_EQ(cursorRow(), 1);
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_FALSE(platform.screenDevice.cursorVisible());
    EXPECT_EQ(session.kit.currentAttribute(), normalAttr);
    EXPECT_NE(field(8).find(session.request.productCode), std::string::npos);  // the fields stay on the screen
}

// "12<Enter>9.99<Up>3<Down><Enter>" gives 32: Up returns to column 26, where 3 replaces the 1, and
// Down leaves 9.99 as it was. In "<Enter>1.95<Enter>7<Enter><Enter>" the second Enter is refused
// for want of a code; after the 7, two more Enters pass row 10 and accept the 1.95 typed before.
INSTANTIATE_TEST_SUITE_P(
    Keys, Accepting,
    ::testing::Values(AcceptCase{"TypicalPrice", TextMode::priceOnly, "123<Enter>1.95<Enter>", "123", "1.95"},
                      AcceptCase{"NoTextAcceptsOnRow8", TextMode::noText, "123<Enter>", "123", ""},
                      AcceptCase{"ProductCodeTrimmedBothSidesInnerSpaceKept", TextMode::priceOnly,
                                 "   AB 12   <Enter>  1.95  <Enter>", "AB 12", "  1.95"},
                      AcceptCase{"TextOfOnlySpacesIsEmpty", TextMode::descriptionOnly, "X<Enter>     <Enter>", "X", ""},
                      AcceptCase{"CaseOfBothRows", TextMode::descriptionAndPrice, "abc-1<Enter>abc-1<Enter>", "ABC-1",
                                 "abc-1"},
                      AcceptCase{"FiftyFiveCharacters", TextMode::noText,
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnVWXYZ<Enter>",
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMZ", ""},
                      AcceptCase{"DelKeepsAnInnerSpace", TextMode::noText, "ABCD<Home><Right><Del><Enter>", "A CD", ""},
                      AcceptCase{"TextFieldKeptAfterARefusedCode", TextMode::priceOnly,
                                 "<Enter>1.95<Enter>7<Enter><Enter>", "7", "1.95"},
                      AcceptCase{"UpAndBackDownKeepsBothFields", TextMode::priceOnly, "12<Enter>9.99<Up>3<Down><Enter>",
                                 "32", "9.99"},
                      AcceptCase{"PunctuationAndHighCharactersAreKept", TextMode::descriptionOnly,
                                 "a.b/c<Enter>\x9c 2,50 \x81<Enter>", "A.B/C", "\x9c 2,50 \x81"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryScreen, EscapeAtColumn26LeavesEvenWithTextInTheField) {
    // What counts is the cursor, not the contents: on row 8 at column 26 Escape leaves the screen
    // although ABC is still there. Anywhere else, column 26 of row 10 included, it blanks both
    // fields.
    ASSERT_EQ(enter(TextMode::priceOnly, "ABC<Enter>1.95<Up><Home><Esc>"), EntryOutcome::backToMenu);
    for (int row = 4; row <= 24; ++row) EXPECT_EQ(platform.screenDevice.text(row, 2, 78), std::string(78, ' ')) << row;
    // Leaving must take the field's highlight away too, which the text comparison above cannot
    // see.
    EXPECT_EQ(platform.screenDevice.cell(8, 26).attribute, normalAttr);
    EXPECT_EQ(session.kit.currentAttribute(), normalAttr);
}

TEST_F(EntryScreen, SecondEscapeLeaves) {
    // The first Escape comes at column 29, so it blanks the fields and moves to column 26; from
    // there the second one leaves.
    EXPECT_EQ(enter(TextMode::priceOnly, "ABC<Esc><Esc>"), EntryOutcome::backToMenu);
}

TEST_F(EntryScreen, EachCallStartsWithEmptyFields) {
    ASSERT_EQ(enter(TextMode::priceOnly, "123<Enter>1.95<Enter>"), EntryOutcome::entered);
    // The empty script stops the second call right after drawing, with the first entry's text gone
    // from both rows. An accepted entry leaves its fields on the screen, so the new call has to
    // clear them.
    ASSERT_FALSE(enter(TextMode::priceOnly, ""));
    EXPECT_EQ(field(8), std::string(50, ' '));
    EXPECT_EQ(field(10), std::string(50, ' '));
}

TEST(ReadFieldText, ReadsColumns26To75FromTheCells) {
    HeadlessPlatform platform;
    ScreenKit kit(platform);
    // The angle brackets land in columns 25 and 76, just outside the field. A read that began or
    // ended one cell off would pick one up.
    platform.screenDevice.write(8, 25, "<" + std::string(fifty) + ">", normalAttr);
    // The small letters come back unchanged, so capitals are made while typing on the product row
    // and not when the field is read.
    EXPECT_EQ(readFieldText(kit, 8), fifty);
    EXPECT_EQ(readFieldText(kit, 10), std::string(50, ' '));
}

}  // namespace
}  // namespace tav
