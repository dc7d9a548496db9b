/*
 * Collects a product code in a string and redraws the field from it, so the screen is never read
 * back. Each key changes the string first or together with the field, and the request is written
 * only when Enter finds the string filled. Escape works in two stages: it empties a filled field
 * and leaves from an empty one.
 */
#include "screens/entry/product_code_entry.h"

#include <string>

#include "screens/session.h"

namespace tav {
namespace {

const std::string fieldBlanks(codeField::width, ' ');

void drawFieldBox(ScreenKit& kit) {
    kit.drawBlinkingFieldBox(codeField::row, codeField::firstColumn - 1, codeField::width);
}

// The prompt, the empty field, the Escape hint and the field box.
void drawPrompt(ScreenKit& kit) {
    kit.printAt(codeField::row, 3, "ENTER OR SCAN PRODUCT CODE: ");
    kit.printHighlighted(codeField::row, codeField::firstColumn, fieldBlanks);
    kit.printAt(22, 21, "Use the [Escape] key to return to Menu");
    kit.printHighlighted(22, 29, "[Escape]");
    drawFieldBox(kit);
}

void redrawField(ScreenKit& kit, const std::string& code) {
    kit.printHighlighted(codeField::row, codeField::firstColumn, fieldBlanks);
    // The start column moves left as the code grows: three characters start at 33 + 16 - 3 = 46
    // and end in column 48. The blanks go first, or a shortened code would leave its old first
    // character standing.
    kit.printHighlighted(codeField::row, codeField::firstColumn + codeField::width - static_cast<int>(code.size()),
                         code);
}

}  // namespace

CodeEntryOutcome runProductCodeEntry(Session& session) {
    ScreenKit& kit = session.kit;
    kit.blankRows(6, 23);
    drawPrompt(kit);
    std::string code;
    // Backspace, Left and Right: the last character goes; on an empty field, the alert.
    auto removeLast = [&] {
        if (code.empty()) {
            kit.playAlertSound();
            drawFieldBox(kit);
        } else {
            code.pop_back();
            redrawField(kit, code);
        }
    };
    for (;;) {
        const KeyEvent key = kit.waitKey();
        if (key.kind == KeyEvent::Kind::extended) {
            if (key.code == scan::left || key.code == scan::right) {
                removeLast();
            } else if (key.code == scan::del) {
                // The cells and the string must be emptied together, since later redraws use only
                // the string.
                kit.printHighlighted(codeField::row, codeField::firstColumn, fieldBlanks);
                code.clear();
            }
            continue;
        }
        const uint8_t c = key.code;
        // Enter on an empty field is passed over, so codeEntered always comes with at least one
        // character.
        if (c == key::enter && !code.empty()) {
            session.request.productCode = code;
            return CodeEntryOutcome::codeEntered;
        }
        if (c == key::escape && code.empty()) {
            kit.clearWorkArea();
            return CodeEntryOutcome::backToMenu;
        }
        if (c == key::escape) {
            drawPrompt(kit);
            code.clear();
        } else if (c == key::backspace) {
            // The range starts at 33, so a space cannot enter the code and no trimming is needed
            // on Enter.
            removeLast();
        } else if (c >= 33 && c <= 126) {
            // A seventeenth character is refused with the alert and the code stays as it is; this
            // also keeps the start column in redrawField from falling below 33.
            if (code.size() >= static_cast<size_t>(codeField::width)) {
                kit.playAlertSound();
            } else {
                code.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
                redrawField(kit, code);
            }
        }
    }
}

}  // namespace tav
