#pragma once
// The keyboard flow's entry screen: an overwrite-only editor of two
// 50-column fields whose characters live only in the screen cells; accepting
// reads both fields back from the cells and trims them into the LabelRequest.
#include <string>

#include "subsystems/labels/label_options.h"

namespace tav {

class Session;
class ScreenKit;

enum class EntryOutcome {
    entered,     // request.productCode and request.textLine are set; the label count follows
    backToMenu,  // Escape on the product field at column 26: the main menu follows
};

namespace entryField {
inline constexpr int productRow = 8;
inline constexpr int textRow = 10;
inline constexpr int firstColumn = 26;
inline constexpr int lastColumn = 75;
inline constexpr int width = 50;
inline constexpr int endMark = 76;  // a cursor arriving here is put back on lastColumn
}  // namespace entryField

// The editor's state while the screen is edited. The cursor is re-placed at
// (cursorRow, rememberedColumn); typing moves the real cursor but not
// rememberedColumn.
struct FieldEditor {
    int cursorRow = entryField::productRow;
    int rememberedColumn = entryField::firstColumn;
};

// Draws the entry screen for options.textMode, edits it and returns how it ended.
EntryOutcome runLabelEntry(Session& session);

// The 50 characters shown in columns 26 to 75 of `row`, read from the screen
// cells in column order; a blank cell gives a space.
std::string readFieldText(const ScreenKit& kit, int row);

// The label at row 10, column 4 for each text mode (empty for noText).
std::string_view textFieldLabel(TextMode mode);

}  // namespace tav
