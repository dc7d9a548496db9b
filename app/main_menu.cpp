// The main menu: one boxed row of three items; the third ends the program.
#include <array>
#include <string_view>

#include "app/session.h"
#include "app/steps.h"

namespace tav {

namespace {

struct MenuItem {
    int row, column;
    std::string_view text;
};

constexpr std::array<MenuItem, 3> mainMenuItems{{
    {10, 5, "Create Labels"},
    {10, 26, "Use QARNO Database to Create Labels"},
    {10, 69, "Quit/DOS"},
}};

// Items count from 1, so only 1 to 3 are valid here; 0 or 4 would index outside the array.
void writeItem(Session& s, int item) {
    const MenuItem& m = mainMenuItems[static_cast<size_t>(item - 1)];
    if (item == 1) s.kit.hideCursor();
    s.kit.printAt(m.row, m.column, m.text);
}

void highlightItem(Session& s, int item) {
    const MenuItem& m = mainMenuItems[static_cast<size_t>(item - 1)];
    if (item == 1) s.kit.hideCursor();
    s.kit.printHighlighted(m.row, m.column, m.text);
}

// Rewrites the current item with the normal background and highlights `item`.
void moveHighlight(Session& s, int item) {
    // The old item is repainted before menuChoice changes, because menuChoice tells which item
    // loses its highlight; choosing the same item again just repaints it.
    writeItem(s, s.menuChoice);
    s.menuChoice = item;
    highlightItem(s, item);
}

// Returns 0 for a key that is no hot key, which the caller's if takes as false.
int hotKeyItem(uint8_t c) {
    switch (c) {
        case 'C': case 'c': return 1;
        case 'U': case 'u': return 2;
        case 'D': case 'd': case 'Q': case 'q': return 3;
        default: return 0;
    }
}

Step confirm(Session& s) {
    s.kit.useNormalColors();
    if (s.menuChoice == 3) return {exitToDos, stepExitToDos};
    return {runOptionMenus, stepOptionMenus};
}

}  // namespace

Step runMainMenu(Session& s) {
    ScreenKit& kit = s.kit;
    kit.drawMenuHeader();
    kit.drawMenuBox(9);
    for (int item = 1; item <= 3; ++item) writeItem(s, item);
    s.menuChoice = 1;
    highlightItem(s, 1);
    kit.flushKeyboard();
    return resumeMainMenu(s);
}

// Draws nothing on entry, so the menu must already be on the screen and menuChoice must be 1 to 3.
Step resumeMainMenu(Session& s) {
    for (;;) {
        KeyEvent key = s.kit.waitKey();
        if (key.kind == KeyEvent::Kind::Extended) {
            // Both directions wrap: right from 3 gives 3 % 3 + 1 = 1, left from 1 gives (1 + 1) %
            // 3 + 1 = 3.
            if (key.code == scan::right || key.code == scan::altD) moveHighlight(s, s.menuChoice % 3 + 1);
            else if (key.code == scan::left) moveHighlight(s, (s.menuChoice + 1) % 3 + 1);
            // Extended codes must not reach the tests below, which read key.code as a character.
            continue;
        }
        if (int item = hotKeyItem(key.code)) {
            moveHighlight(s, item);
            return confirm(s);
        }
        switch (key.code) {
            case ' ': moveHighlight(s, s.menuChoice % 3 + 1); break;
            case 27:
                // From items 1 and 2 Escape takes two presses: the first moves to the third item,
                // the next leaves.
                if (s.menuChoice == 3) return {exitToDos, stepExitToDos};
                moveHighlight(s, 3);
                break;
            case 13: return confirm(s);
            default: break;
        }
    }
}

Step exitToDos(Session& s) {
    s.kit.pen = ScreenPen{7, 0, 0};
    s.kit.applyPen();
    s.kit.clearScreen();
    s.closeAllFiles();
    s.platform.process().endProgram(0, {});
    return {};
}

}  // namespace tav
