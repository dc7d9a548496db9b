// The main menu: one boxed row of three items; the third ends the program.
#include <array>
#include <string_view>

#include "screens/session.h"
#include "screens/steps.h"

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

void writeItem(Session& session, int item) {
    const MenuItem& m = mainMenuItems[static_cast<size_t>(item - 1)];
    if (item == 1) session.kit.hideCursor();
    session.kit.printAt(m.row, m.column, m.text);
}

void highlightItem(Session& session, int item) {
    const MenuItem& m = mainMenuItems[static_cast<size_t>(item - 1)];
    if (item == 1) session.kit.hideCursor();
    session.kit.printHighlighted(m.row, m.column, m.text);
}

// Rewrites the current item with the normal background and highlights `item`.
void moveHighlight(Session& session, int item) {
    writeItem(session, session.menuChoice);
    session.menuChoice = item;
    highlightItem(session, item);
}

int hotKeyItem(uint8_t c) {
    switch (c) {
    case 'C':
    case 'c': return 1;
    case 'U':
    case 'u': return 2;
    case 'D':
    case 'd':
    case 'Q':
    case 'q': return 3;
    default: return 0;
    }
}

Step confirm(Session& session) {
    session.kit.useNormalColors();
    if (session.menuChoice == 3) return {exitToDos, stepExitToDos};
    return {runOptionMenus, stepOptionMenus};
}

}  // namespace

Step runMainMenu(Session& session) {
    ScreenKit& kit = session.kit;
    kit.drawMenuHeader();
    kit.drawMenuBox(9);
    for (int item = 1; item <= 3; ++item) writeItem(session, item);
    session.menuChoice = 1;
    highlightItem(session, 1);
    kit.flushKeyboard();
    return resumeMainMenu(session);
}

Step resumeMainMenu(Session& session) {
    for (;;) {
        KeyEvent key = session.kit.waitKey();
        if (key.kind == KeyEvent::Kind::extended) {
            if (key.code == scan::right || key.code == scan::altD)
                moveHighlight(session, session.menuChoice % 3 + 1);
            else if (key.code == scan::left)
                moveHighlight(session, (session.menuChoice + 1) % 3 + 1);
            continue;
        }
        if (int item = hotKeyItem(key.code)) {
            moveHighlight(session, item);
            return confirm(session);
        }
        switch (key.code) {
        case ' ': moveHighlight(session, session.menuChoice % 3 + 1); break;
        case key::escape:
            if (session.menuChoice == 3) return {exitToDos, stepExitToDos};
            moveHighlight(session, 3);
            break;
        case key::enter: return confirm(session);
        default: break;
        }
    }
}

Step exitToDos(Session& session) {
    session.kit.pen = ScreenPen{7, 0, 0};
    session.kit.applyPen();
    session.kit.clearScreen();
    session.closeAllFiles();
    session.platform.process().endProgram(0, {});
    return {};
}

}  // namespace tav
