// The main menu: one boxed row of three items; the third ends the program.
#include <array>
#include <optional>
#include <string_view>

#include "screens/session.h"
#include "screens/steps.h"

namespace tav {

namespace {

struct MenuItem {
    int row, column;
    std::string_view text;
};

// The order must follow the numeric values of MenuChoice, because menuItem turns a choice into an
// index by subtracting 1.
constexpr std::array<MenuItem, 3> mainMenuItems{{
    {10, 5, "Create Labels"},
    {10, 26, "Use QARNO Database to Create Labels"},
    {10, 69, "Quit/DOS"},
}};

// The same left-to-right order, used to draw the whole row when the menu opens.
constexpr std::array<MenuChoice, 3> choicesInRow{MenuChoice::keyboardFlow, MenuChoice::databaseFlow, MenuChoice::quit};

const MenuItem& menuItem(MenuChoice item) { return mainMenuItems[static_cast<size_t>(item) - 1]; }

// The item to the right of `item`, and to its left, round the row.
MenuChoice nextItem(MenuChoice item) { return static_cast<MenuChoice>(static_cast<int>(item) % 3 + 1); }
// Adding 1 before the remainder equals one step back in a ring of three: 1 gives 2 % 3 + 1 = 3,
// and 3 gives 4 % 3 + 1 = 2.
MenuChoice previousItem(MenuChoice item) { return static_cast<MenuChoice>((static_cast<int>(item) + 1) % 3 + 1); }

void writeItem(Session& session, MenuChoice item) {
    const MenuItem& m = menuItem(item);
    if (item == MenuChoice::keyboardFlow) session.kit.hideCursor();
    session.kit.printAt(m.row, m.column, m.text);
}

void highlightItem(Session& session, MenuChoice item) {
    const MenuItem& m = menuItem(item);
    if (item == MenuChoice::keyboardFlow) session.kit.hideCursor();
    session.kit.printHighlighted(m.row, m.column, m.text);
}

// Rewrites the current item with the normal background and highlights `item`.
void moveHighlight(Session& session, MenuChoice item) {
    // The old item must be rewritten before menuChoice changes, since menuChoice is the only
    // record of which item is highlighted.
    writeItem(session, session.menuChoice);
    session.menuChoice = item;
    highlightItem(session, item);
}

// Either case works, and the last item answers to both of its words, Quit and DOS. Other
// characters give nullopt and go on to the key switch.
std::optional<MenuChoice> hotKeyItem(uint8_t c) {
    switch (c) {
    case 'C':
    case 'c': return MenuChoice::keyboardFlow;
    case 'U':
    case 'u': return MenuChoice::databaseFlow;
    case 'D':
    case 'd':
    case 'Q':
    case 'q': return MenuChoice::quit;
    default: return std::nullopt;
    }
}

// Enter and the hot keys both end here. menuChoice stays set, so returnToEntry can later pick the
// flow it names.
Step confirm(Session& session) {
    session.kit.useNormalColors();
    if (session.menuChoice == MenuChoice::quit) return {exitToDos, stepExitToDos};
    return {runOptionMenus, stepOptionMenus};
}

}  // namespace

// Draws every item in normal colours before highlighting the first, so a choice left from an
// earlier visit cannot stay highlighted.
Step runMainMenu(Session& session) {
    ScreenKit& kit = session.kit;
    kit.drawMenuHeader();
    kit.drawMenuBox(9);
    for (MenuChoice item : choicesInRow) writeItem(session, item);
    session.menuChoice = MenuChoice::keyboardFlow;
    highlightItem(session, MenuChoice::keyboardFlow);
    kit.flushKeyboard();
    return resumeMainMenu(session);
}

// Draws nothing at the start and relies on the row and menuChoice still agreeing, which lets
// Escape from the description menu come back here with the highlight in place.
Step resumeMainMenu(Session& session) {
    for (;;) {
        KeyEvent key = session.kit.waitKey();
        if (key.kind == KeyEvent::Kind::extended) {
            if (key.code == scan::right || key.code == scan::altD)
                moveHighlight(session, nextItem(session.menuChoice));
            else if (key.code == scan::left)
                moveHighlight(session, previousItem(session.menuChoice));
            continue;
        }
        // A hot key moves the highlight and confirms at once, without waiting for Enter.
        if (std::optional<MenuChoice> item = hotKeyItem(key.code)) {
            moveHighlight(session, *item);
            return confirm(session);
        }
        switch (key.code) {
        case ' ': moveHighlight(session, nextItem(session.menuChoice)); break;
        case key::escape:
            // The first Escape only moves to the quit item; a second one, or Enter, ends the
            // program.
            if (session.menuChoice == MenuChoice::quit) return {exitToDos, stepExitToDos};
            moveHighlight(session, MenuChoice::quit);
            break;
        case key::enter: return confirm(session);
        default: break;
        }
    }
}

Step exitToDos(Session& session) {
    // The pen is set and applied before the clearing, so the cleared screen takes these colours
    // and not the menu's.
    session.kit.pen = ScreenPen{7, 0, 0};
    session.kit.applyPen();
    session.kit.clearScreen();
    session.closeAllFiles();
    session.platform.process().endProgram(0, {});
    return {};
}

}  // namespace tav
