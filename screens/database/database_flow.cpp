/*
 * Runs the database label flow as steps that each return the one to follow, with the session
 * carrying the state between them. The lookup reads the request's product code, and its result
 * picks the label count or the code prompt again. File opening, prompting and counting are done by
 * functions called from here, so the steps themselves mainly fix the order.
 */
#include "screens/database/database_flow.h"

#include "screens/database/session_database.h"
#include "screens/entry/label_count_entry.h"
#include "screens/entry/product_code_entry.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "subsystems/posdb/product_text.h"

namespace tav {

Step openDatabaseAndEnterCode(Session& session) {
    session.closeAllFiles();
    openProductDatabase(session);
    return {runProductCodeEntryStep, stepProductCodeEntry};
}

Step runProductCodeEntryStep(Session& session) {
    if (runProductCodeEntry(session) == CodeEntryOutcome::backToMenu) return {runMainMenu, stepMainMenu};
    return {lookUpProductStep, stepLookUpProduct};
}

Step lookUpProductStep(Session& session) {
    if (!lookUpAndShowProduct(session)) return {runProductCodeEntryStep, stepProductCodeEntry};
    return {databaseLabelCountStep, stepLabelCount};
}

Step databaseLabelCountStep(Session& session) {
    if (runLabelCountEntry(session) == CountOutcome::countCancelled)
        return {runProductCodeEntryStep, stepProductCodeEntry};
    return {printLabelRun, stepPrintLabelRun};
}

bool lookUpAndShowProduct(Session& session) {
    ScreenKit& kit = session.kit;
    // The blinking frame of the code field goes; the code stays.
    const std::string blanks(20, ' ');
    kit.printAt(6, 30, blanks);
    kit.printAt(8, 30, blanks);
    // The code stands between these two cells, so row 7 is not blanked as a whole.
    kit.printAt(7, 32, " ");
    kit.printAt(7, 49, " ");

    const FoundProduct found = lookUpProduct(session, session.request.productCode);
    if (!found.exists()) {
        showRecordNotFound(session);
        return false;
    }
    const ProductText product = productText(found.record);
    // The line on the screen is built without the text mode; the mode shapes the request's text
    // line.
    kit.printAt(10, 3, shownProductLine(product));
    session.request.textLine = composeTextLine(session.options.textMode, product);
    return true;
}

void showRecordNotFound(Session& session) {
    ScreenKit& kit = session.kit;
    kit.setPen(kit.colors.alertForeground, kit.colors.alertBackground);
    kit.drawSingleLineBox(12, 15, 14, 64);
    kit.printAt(13, 16, " RECORD DOES NOT EXIST - PRESS THE [Escape] KEY ");
    // The normal colours return before the wait, so later drawing does not inherit the alert pen.
    kit.setPen(kit.colors.normalForeground, kit.colors.normalBackground);
    // A scan at the box is one wrong key, with one alert.
    while (!kit.waitKeyDroppingBurst().isCharacter(key::escape)) kit.playAlertSound();
}

}  // namespace tav
