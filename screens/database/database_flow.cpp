#include "screens/database/database_flow.h"

#include "screens/database/session_database.h"
#include "screens/entry/label_count_entry.h"
#include "screens/entry/product_code_entry.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "subsystems/labels/text_trim.h"
#include "subsystems/posdb/price_format.h"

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

std::string composeTextLine(TextMode mode, std::string_view description, std::string_view price) {
    switch (mode) {
    case TextMode::noText: return {};
    case TextMode::descriptionOnly: return std::string(description);
    case TextMode::priceOnly: return std::string(price);
    case TextMode::descriptionAndPrice: break;
    }
    return std::string(description) + "   " + std::string(price);
}

bool lookUpAndShowProduct(Session& session) {
    ScreenKit& kit = session.kit;
    // The blinking frame of the code field goes; the code stays.
    const std::string blanks(20, ' ');
    kit.printAt(6, 30, blanks);
    kit.printAt(8, 30, blanks);
    kit.printAt(7, 32, " ");
    kit.printAt(7, 49, " ");

    const uint32_t recordNumber = findProductRecord(session, session.request.productCode);
    if (recordNumber < 1) {
        showRecordNotFound(session);
        return false;
    }
    const ProductRecord record = readProductRecord(session, recordNumber);
    if (!record.exists()) {
        showRecordNotFound(session);
        return false;
    }
    const std::string description = withoutLeadingSpaces(record.recordDescription);
    const std::string price = formatPrice(withoutLeadingSpaces(record.recordPrice));
    kit.printAt(10, 3, description + "    " + price);
    session.request.textLine = composeTextLine(session.options.textMode, description, price);
    return true;
}

void showRecordNotFound(Session& session) {
    ScreenKit& kit = session.kit;
    kit.setPen(kit.colors.alertForeground, kit.colors.alertBackground);
    kit.drawSingleLineBox(12, 15, 14, 64);
    kit.printAt(13, 16, " RECORD DOES NOT EXIST - PRESS THE [Escape] KEY ");
    kit.setPen(kit.colors.normalForeground, kit.colors.normalBackground);
    // A scan at the box is one wrong key, with one alert.
    while (!kit.waitKeyDroppingBurst().isCharacter(key::escape)) kit.playAlertSound();
}

}  // namespace tav
