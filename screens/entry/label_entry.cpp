/*
 * Edits the product code and the optional text line directly in the screen cells, then stores the
 * trimmed result in the session's request. One loop waits for a key, hands it to the character or
 * extended-key handler and acts on the Then value that comes back. The cells are the only copy of
 * the typed text, so the fields are blanked before editing and must not be printed over until they
 * are read back. Two positions are in play: the kit's real cursor, where characters land, and the
 * remembered column, to which the cursor returns on Then::replace.
 */
#include "screens/entry/label_entry.h"

#include <algorithm>
#include <string>

#include "screens/session.h"
#include "subsystems/labels/text_trim.h"

namespace tav {

namespace {

using namespace entryField;

// What the loop does after a key.
enum class Then { replace, readNext, accept, leave };

// Printed from column 26, so position n of a field stands in column 25 + n; the tick under
// position 10 is in column 35.
constexpr std::string_view ruler = "12345678901234567890123456789012345678901234567890";
constexpr std::string_view ticks = "         |         |         |         |         |";
// The fields hold the longest code and text line a run takes.
static_assert(width == longestProductCode && width == longestTextLine);

// Without a text field, Enter on the product row accepts at once, Down is ignored and the
// request's text line is emptied.
bool hasTextField(const Session& session) { return session.options.textMode != TextMode::noText; }

// The field reset: both fields blanked in the highlight colours, which stay
// set for the whole edit so that typed characters appear in them.
void blankFields(Session& session) {
    session.kit.useHighlightColors();
    const std::string blanks(width, ' ');
    session.kit.printAt(productRow, firstColumn, blanks);
    if (hasTextField(session)) session.kit.printAt(textRow, firstColumn, blanks);
}

void drawEntryScreen(Session& session) {
    ScreenKit& kit = session.kit;
    kit.useNormalColors();
    kit.clearWorkArea();
    kit.printAt(22, 21, "Use the [Escape] key to return to Menu");
    // Prints over the same word of the line above: "Use the " takes columns 21 to 28, so the
    // bracket is in column 29.
    kit.printHighlighted(22, 29, "[Escape]");
    kit.printAt(6, firstColumn, ruler);
    kit.printAt(7, firstColumn, ticks);
    kit.hideCursor();
    kit.printAt(productRow, 4, "ENTER/SCAN PRODUCT #:");
    if (hasTextField(session)) kit.printAt(textRow, 4, textFieldLabel(session.options.textMode));
    showLayoutNote(kit, session.run);
}

void replaceCursor(ScreenKit& kit, const FieldEditor& ed) {
    kit.placeCursor(ed.cursorRow, ed.rememberedColumn);
    kit.showCursor();
    kit.setCursorShape(kit.colors.cursorStartLine, kit.colors.cursorEndLine);
}

// Moves without erasing, and counts from the real cursor: after typing up to column 30 it goes to
// 29; at column 26 it stays.
void moveBack(ScreenKit& kit, FieldEditor& ed) { ed.rememberedColumn = std::max(firstColumn, kit.cursorColumn() - 1); }

// Overwrites the cell under the cursor; the cursor advances, rememberedColumn
// stays unless the cursor reaches the end mark.
Then typeCharacter(ScreenKit& kit, FieldEditor& ed, uint8_t code) {
    kit.printAt(ed.cursorRow, kit.cursorColumn(), std::string(1, static_cast<char>(code)));
    // A character typed in column 75 leaves the cursor at 76; it is put back on 75, so the next
    // one overwrites that last cell.
    if (kit.cursorColumn() == endMark) {
        ed.rememberedColumn = lastColumn;
        return Then::replace;
    }
    return Then::readNext;
}

Then onCharacter(Session& session, FieldEditor& ed, uint8_t code) {
    ScreenKit& kit = session.kit;
    switch (code) {
    case key::backspace: moveBack(kit, ed); return Then::replace;
    case key::tab: return Then::replace;
    case key::enter:
        // An empty product field is not refused here, only when the entry is accepted from the
        // text row.
        if (ed.cursorRow == productRow && hasTextField(session)) {
            ed = FieldEditor{textRow, firstColumn};
            return Then::replace;
        }
        return Then::accept;
    case key::escape:
        // The position decides, not the content: after Home on the product row, Escape leaves even
        // if the field holds text.
        if (kit.cursorColumn() == firstColumn && ed.cursorRow == productRow) return Then::leave;
        blankFields(session);
        ed = FieldEditor{};
        return Then::replace;
    default: break;
    }
    // Other control characters would reach the printer as commands inside the
    // text line; they are ignored and never enter a field.
    if (code < 32) return Then::readNext;
    // Only the product code is raised to capitals ('a', 97, becomes 'A', 65); the text line keeps
    // its case.
    if (ed.cursorRow == productRow && code >= 'a' && code <= 'z') code = static_cast<uint8_t>(code - 32);
    return typeCharacter(kit, ed, code);
}

Then onExtended(Session& session, FieldEditor& ed, uint8_t scanCode) {
    ScreenKit& kit = session.kit;
    switch (scanCode) {
    case scan::left: moveBack(kit, ed); return Then::replace;
    // Blanks the cell and advances like a typed space; the characters to the right do not shift.
    case scan::del: return typeCharacter(kit, ed, ' ');
    case scan::right:
        // Unlike typing, this brings the remembered column up to the real cursor: after three
        // characters from column 26 it goes from 26 to 30.
        ed.rememberedColumn = kit.cursorColumn() + 1;
        kit.placeCursor(ed.cursorRow, ed.rememberedColumn);
        kit.showCursor();
        if (ed.rememberedColumn == endMark) {
            ed.rememberedColumn = lastColumn;
            return Then::replace;
        }
        return Then::readNext;
    case scan::up:
        if (ed.cursorRow != textRow) return Then::readNext;
        // The cursor lands on the remembered column of the other row, which may lie left of where
        // typing had reached.
        ed.cursorRow = productRow;
        return Then::replace;
    case scan::down:
        if (ed.cursorRow != productRow || !hasTextField(session)) return Then::readNext;
        ed.cursorRow = textRow;
        return Then::replace;
    case scan::home: ed.rememberedColumn = firstColumn; return Then::replace;
    case scan::end: ed.rememberedColumn = lastColumn; return Then::replace;
    default: return Then::readNext;
    }
}

// Reads both fields back from the screen; false when the product field holds
// nothing but spaces (refused silently).
bool acceptEntry(Session& session) {
    std::string code = withoutLeadingSpaces(readFieldText(session.kit, productRow));
    if (code.empty()) return false;
    session.request.productCode = withoutTrailingSpaces(code);
    // Leading spaces are kept in the text line, whereas the product code loses them.
    session.request.textLine =
        hasTextField(session) ? withoutTrailingSpaces(readFieldText(session.kit, textRow)) : std::string();
    session.kit.placeCursor(1, 1);
    session.kit.hideCursor();
    session.kit.useNormalColors();
    return true;
}

}  // namespace

// The non-empty labels are padded to 21 characters like the product prompt, so from column 4 their
// colons line up in column 24.
std::string_view textFieldLabel(TextMode mode) {
    switch (mode) {
    case TextMode::noText: return {};
    case TextMode::descriptionOnly: return " PRODUCT DESCRIPTION:";
    case TextMode::priceOnly: return "       PRODUCT PRICE:";
    case TextMode::descriptionAndPrice: return " DESCRIPTION & PRICE:";
    }
    return {};
}

std::string readFieldText(const ScreenKit& kit, int row) {
    std::string text;
    text.reserve(width);
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const uint8_t ch = kit.readScreenChar(row, column);
        text.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
    }
    return text;
}

EntryOutcome runLabelEntry(Session& session) {
    ScreenKit& kit = session.kit;
    drawEntryScreen(session);
    blankFields(session);
    FieldEditor ed;
    Then then = Then::replace;
    for (;;) {
        // After Then::readNext the cursor is left where the last character put it, so that typing
        // runs on.
        if (then == Then::replace) replaceCursor(kit, ed);
        const KeyEvent key = kit.waitKey();
        then = key.kind == KeyEvent::Kind::extended ? onExtended(session, ed, key.code)
                                                    : onCharacter(session, ed, key.code);
        if (then == Then::leave) {
            kit.clearWorkArea();
            return EntryOutcome::backToMenu;
        }
        if (then == Then::accept) {
            if (acceptEntry(session)) return EntryOutcome::entered;
            // A refused entry keeps what the cells hold, including a text line already typed; only
            // the cursor goes back to the start of the product field.
            ed = FieldEditor{};
            then = Then::replace;
        }
    }
}

}  // namespace tav
