// The program's entry: decides the colours and cursor shape for the display
// once, then shows the title screen, loads the Code 39 table, draws the frame
// and enters the main menu.
#include "program/startup.h"

#include "program/title_screen.h"
#include "screens/session.h"
#include "screens/steps.h"

namespace tav {

namespace {

// The monochrome test (controller at 3B4h) and the mode test (80 columns in
// video mode 2) decide the scheme; the two are independent.
ColorScheme colorSchemeFor(const DisplayAnswers& display) {
    ColorScheme scheme;
    scheme.cursorStartLine = 6;
    scheme.cursorEndLine = 7;
    if (display.monochrome) {
        scheme.cursorStartLine = 12;
        scheme.cursorEndLine = 13;
        scheme.monochrome = true;
    }
    scheme.normalForeground = 14;
    scheme.normalBackground = 1;
    scheme.highlightBackground = 5;
    scheme.blinkOffset = 16;
    if (display.videoMode == 0x5002) {
        scheme.normalForeground = 15;
        scheme.normalBackground = 0;
        scheme.highlightBackground = 4;
    }
    return scheme;
}

}  // namespace

Step runStartup(Session& session) {
    // The program's own memory is the process's; the companion areas live in
    // their own 1 MiB image, so the reservation below 390,000 always holds.
    // The error trap is the main loop's. The function-key legend does not exist here.
    ScreenKit& kit = session.kit;
    kit.colors = colorSchemeFor(session.platform.display());
    kit.pen.foreground = kit.colors.normalForeground;
    kit.pen.background = kit.colors.normalBackground;
    kit.pen.border = kit.colors.normalBackground;
    kit.applyPen();
    kit.clearScreen();
    showTitleScreen(kit);
    session.code39.loadCode39Table();
    kit.drawScreenFrame();
    return {runMainMenu, stepMainMenu};
}

}  // namespace tav
