// The missing-files screen, entered from the error trap for error 53: any key
// closes all files and runs the program afresh. When that restart itself
// failed (it raises 53 and so leads back here), the screen says so, and
// Escape then ends the program instead of trying again.
#include "screens/session.h"
#include "screens/steps.h"

namespace tav {

Step showFilesNotFound(Session& session) {
    ScreenKit& kit = session.kit;
    const bool restartFailed = session.database.restartAttempted;
    kit.clearScreen();
    kit.setPen(kit.colors.alertForeground, kit.colors.alertBackground);
    kit.drawSingleLineBox(5, 15, 11, 64);
    kit.printAt(6, 16, "                FILES NOT FOUND!                ");
    kit.printAt(7, 16, std::string(48, ' '));
    kit.printAt(8, 16, "    The Bar Code label printing program must be ");
    kit.printAt(9, 16, "located on the same disk and directory as your  ");
    kit.printAt(10, 16, "QARNO files to use the QARNO Database function. ");
    kit.printAt(14, 33, "Press Any Key");
    if (restartFailed) kit.printAt(16, 16, " The restart failed: [Escape] ends the program. ");
    kit.setPen(kit.colors.normalForeground, kit.colors.normalBackground);

    const KeyEvent key = kit.waitKeyDroppingBurst();  // the rest of a scan would reach the fresh program
    session.closeAllFiles();
    if (restartFailed && key.isCharacter(key::escape))
        session.platform.process().endProgram(
            1, {"The program could not be restarted: its own executable cannot be run."});
    session.database.restartAttempted = true;
    session.platform.process().restartProgram();
    return {};
}

}  // namespace tav
