/*
 * Draws a menu of option items and lets keys move the highlight, driven by an OptionRowMenu table.
 * The option in the session is the only record of which item is highlighted: the key loop reads it
 * back for each key, so the loop can be resumed without opening the menu again. Opening sets the
 * option to item 1 before the loop starts.
 */
#include "options/option_row_menu.h"

#include "app/session.h"

namespace tav {

namespace {

// Items count from 1; an index of 0 would wrap to a huge subscript.
const OptionItem& itemAt(const OptionRowMenu& menu, int index) {
    return menu.items[static_cast<size_t>(index - 1)];
}

// Rewrites the highlighted item in the normal colours, highlights `index` and
// lets the option follow it.
void moveHighlight(Session& s, const OptionRowMenu& menu, int index) {
    // Read before setOption, which overwrites the old position. If index is the current item, it
    // is redrawn plain and then highlighted again.
    const OptionItem& old = itemAt(menu, menu.optionIndex(s.options));
    s.kit.printAt(old.row, old.column, old.text);
    menu.setOption(s.options, index);
    const OptionItem& now = itemAt(menu, index);
    s.kit.printHighlighted(now.row, now.column, now.text);
}

// Returns 0 for no match, which no item number uses.
int hotKeyItem(const OptionRowMenu& menu, uint8_t code) {
    for (const OptionHotKey& hot : menu.hotKeys)
        if (static_cast<uint8_t>(hot.key) == code) return hot.item;
    return 0;
}

// The option keeps the value the highlight last gave it; nothing is restored.
Step backOut(Session& s, const OptionRowMenu& menu) {
    s.kit.blankRows(menu.escapeFirstRow, menu.escapeLastRow);
    s.kit.hideSubmenuArrow(menu.menuBoxRow);
    return menu.backOut;
}

}  // namespace

Step openOptionRowMenu(Session& s, const OptionRowMenu& menu) {
    ScreenKit& kit = s.kit;
    kit.useNormalColors();
    kit.drawMenuBox(menu.menuBoxRow);
    kit.showSubmenuArrow(menu.menuBoxRow);
    if (!menu.caption.text.empty()) kit.printAt(menu.caption.row, menu.caption.column, menu.caption.text);
    for (const OptionItem& item : menu.items) kit.printAt(item.row, item.column, item.text);
    menu.setOption(s.options, 1);
    const OptionItem& first = itemAt(menu, 1);
    kit.printHighlighted(first.row, first.column, first.text);
    return runOptionRowMenuKeys(s, menu);
}

Step runOptionRowMenuKeys(Session& s, const OptionRowMenu& menu) {
    const int count = static_cast<int>(menu.items.size());
    for (;;) {
        const KeyEvent key = s.kit.waitKey();
        const int current = menu.optionIndex(s.options);
        if (key.kind == KeyEvent::Kind::Extended) {
            // Both directions wrap: with 3 items, right from 3 gives 3 % 3 + 1 = 1, and left from
            // 1 gives (1 + 3 - 2) % 3 + 1 = 3.
            if (key.code == scan::right || key.code == scan::altD) moveHighlight(s, menu, current % count + 1);
            else if (key.code == scan::left) moveHighlight(s, menu, (current + count - 2) % count + 1);
            // Extended codes stop here, as the same number below would be taken for a hot key or a
            // character.
            continue;
        }
        if (const int item = hotKeyItem(menu, key.code)) {
            moveHighlight(s, menu, item);
            s.kit.useNormalColors();
            return menu.confirm;
        }
        switch (key.code) {
            case ' ': moveHighlight(s, menu, current % count + 1); break;
            case 27: return backOut(s, menu);
            case 13: s.kit.useNormalColors(); return menu.confirm;
            default: break;
        }
    }
}

}  // namespace tav
