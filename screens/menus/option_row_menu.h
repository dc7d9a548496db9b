#pragma once
// One boxed row of items under the menu above it. The three option menus are
// instances of it that differ only in their data: where the box stands, the
// items and hot keys, the rows that Escape blanks, the option the highlight
// sets, and the steps that Escape and confirming lead to.
#include <span>
#include <string_view>

#include "screens/step.h"
#include "subsystems/labels/label_options.h"

namespace tav {

class Session;

struct OptionItem {
    int row, column;
    std::string_view text;
};

struct OptionHotKey {
    char key;  // compared as the exact character
    int item;  // 1-based
};

struct OptionRowMenu {
    int menuBoxRow;      // box rows menuBoxRow..+2, arrow at menuBoxRow-1, column 40
    OptionItem caption;  // fixed text in the box, never highlighted; empty for none
    std::span<const OptionItem> items;
    std::span<const OptionHotKey> hotKeys;
    int escapeFirstRow, escapeLastRow;  // blanked (78 spaces from column 2) when backing out
    // The option follows the highlighted item (menuIndex, 1-based).
    int (*optionIndex)(const LabelOptions&);
    void (*setOption)(LabelOptions&, int menuIndex);
    Step backOut;  // where Escape leads: the key loop of the menu above
    Step confirm;  // where Enter or a hot key leads
};

// Draws the box, the arrow above it and the items, resets the option to item
// 1, highlights it and runs the key loop.
Step openOptionRowMenu(Session& session, const OptionRowMenu& menu);

// The key loop alone, with the highlight where the option stands; nothing is
// redrawn. Ends by confirming or backing out, and returns that step.
Step runOptionRowMenuKeys(Session& session, const OptionRowMenu& menu);

}  // namespace tav
