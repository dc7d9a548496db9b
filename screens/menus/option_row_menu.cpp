/*
 * Runs any of the option rows from the data in its OptionRowMenu. Opening draws the box, resets
 * the option to item 1 and enters the key loop; resuming enters the loop alone. The highlight has
 * no variable of its own: optionIndex derives it from the session's options, so option and
 * highlight must change together, as moveHighlight does.
 */
#include "screens/menus/option_row_menu.h"

#include "screens/session.h"

namespace tav {

namespace {

const OptionItem& itemAt(const OptionRowMenu& menu, int index) { return menu.items[static_cast<size_t>(index - 1)]; }

// Rewrites the highlighted item in the normal colours, highlights `index` and
// lets the option follow it.
void moveHighlight(Session& session, const OptionRowMenu& menu, int index) {
    // Looked up before setOption runs, because afterwards optionIndex would name the new item and
    // the old one would stay highlighted.
    const OptionItem& old = itemAt(menu, menu.optionIndex(session.options));
    session.kit.printAt(old.row, old.column, old.text);
    menu.setOption(session.options, index);
    const OptionItem& now = itemAt(menu, index);
    session.kit.printHighlighted(now.row, now.column, now.text);
}

int hotKeyItem(const OptionRowMenu& menu, uint8_t code) {
    for (const OptionHotKey& hot : menu.hotKeys)
        if (static_cast<uint8_t>(hot.key) == code) return hot.item;
    // Items count from 1, so 0 is free to mean that the character is no hot key.
    return 0;
}

// Clears only this menu's rows and arrow. The option keeps its last highlighted value until the
// menu is opened again and reset.
Step backOut(Session& session, const OptionRowMenu& menu) {
    session.kit.blankRows(menu.escapeFirstRow, menu.escapeLastRow);
    session.kit.hideSubmenuArrow(menu.menuBoxRow);
    return menu.backOut;
}

}  // namespace

Step openOptionRowMenu(Session& session, const OptionRowMenu& menu) {
    ScreenKit& kit = session.kit;
    kit.useNormalColors();
    kit.drawMenuBox(menu.menuBoxRow);
    kit.showSubmenuArrow(menu.menuBoxRow);
    if (!menu.caption.text.empty()) kit.printAt(menu.caption.row, menu.caption.column, menu.caption.text);
    for (const OptionItem& item : menu.items) kit.printAt(item.row, item.column, item.text);
    // setOption is called directly, not through moveHighlight, as all items have just been drawn
    // in normal colours and there is no old highlight to remove.
    menu.setOption(session.options, 1);
    const OptionItem& first = itemAt(menu, 1);
    kit.printHighlighted(first.row, first.column, first.text);
    return runOptionRowMenuKeys(session, menu);
}

Step runOptionRowMenuKeys(Session& session, const OptionRowMenu& menu) {
    const int count = static_cast<int>(menu.items.size());
    for (;;) {
        const KeyEvent key = session.kit.waitKey();
        // Read afresh for each key, since the last one may have moved it. Both directions wrap:
        // with six items, right from 6 gives 6 % 6 + 1 = 1, and left from 1 gives (1 + 6 - 2) % 6
        // + 1 = 6.
        const int current = menu.optionIndex(session.options);
        if (key.kind == KeyEvent::Kind::extended) {
            if (key.code == scan::right || key.code == scan::altD)
                moveHighlight(session, menu, current % count + 1);
            else if (key.code == scan::left)
                moveHighlight(session, menu, (current + count - 2) % count + 1);
            continue;
        }
        // Hot keys are tried before the switch, so a character listed in a menu's table would take
        // precedence over Space, Escape or Enter.
        if (const int item = hotKeyItem(menu, key.code)) {
            moveHighlight(session, menu, item);
            session.kit.useNormalColors();
            return menu.confirm;
        }
        switch (key.code) {
        case ' ': moveHighlight(session, menu, current % count + 1); break;
        case key::escape: return backOut(session, menu);
        case key::enter: session.kit.useNormalColors(); return menu.confirm;
        default: break;
        }
    }
}

}  // namespace tav
