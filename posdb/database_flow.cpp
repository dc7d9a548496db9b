/*
 * Walks the database label flow as a chain of steps, in which a step function does its part and
 * returns the step to run next. Opening the files leads to the code prompt, a found product to the
 * label count, and an accepted count to the print run. The lookup reads the product code from the
 * session's request and leaves the composed text line there.
 */
#include "posdb/database_flow.h"

#include "app/session.h"
#include "app/steps.h"
#include "entry/label_count_entry.h"
#include "entry/price_format.h"
#include "entry/product_code_entry.h"
#include "entry/text_trim.h"
#include "posdb/product_database.h"
#include "posdb/product_lookup.h"

namespace tav {

Step openDatabaseAndEnterCode(Session& s) {
    s.closeAllFiles();
    openProductDatabase(s);
    return {runProductCodeEntryStep, stepProductCodeEntry};
}

Step runProductCodeEntryStep(Session& s) {
    if (runProductCodeEntry(s) == CodeEntryOutcome::backToMenu) return {runMainMenu, stepMainMenu};
    return {lookUpProductStep, stepLookUpProduct};
}

Step lookUpProductStep(Session& s) {
    if (!lookUpAndShowProduct(s)) return {runProductCodeEntryStep, stepProductCodeEntry};
    return {databaseLabelCountStep, stepLabelCount};
}

Step databaseLabelCountStep(Session& s) {
    if (runLabelCountEntry(s) == CountOutcome::countCancelled) return {runProductCodeEntryStep, stepProductCodeEntry};
    return {printLabelRun, stepPrintLabelRun};
}

std::string composeTextLine(TextMode mode, std::string_view description, std::string_view price) {
    switch (mode) {
        case TextMode::noText: return {};
        case TextMode::descriptionOnly: return std::string(description);
        case TextMode::priceOnly: return std::string(price);
        case TextMode::descriptionAndPrice: break;
    }
    // The combined mode arrives here through its break: "BOLT" and "1.50" are joined with three
    // spaces between them.
    return std::string(description) + "   " + std::string(price);
}

bool lookUpAndShowProduct(Session& s) {
    ScreenKit& kit = s.kit;
    // The blinking frame of the code field goes; the code stays.
    const std::string blanks(20, ' ');
    kit.printAt(6, 30, blanks);
    kit.printAt(8, 30, blanks);
    // Just the two side edges are blanked; columns 33 to 48 between them keep the code.
    kit.printAt(7, 32, " ");
    kit.printAt(7, 49, " ");

    const uint32_t recordNumber = findProductRecord(s, s.request.productCode);
    // The number is unsigned, so this catches 0, before a record is read.
    if (recordNumber < 1) {
        showRecordNotFound(s);
        return false;
    }
    const ProductRecord record = readProductRecord(s, recordNumber);
    // A record number alone is not enough: the record read under it must exist as well.
    if (!record.exists()) {
        showRecordNotFound(s);
        return false;
    }
    const std::string description = withoutLeadingSpaces(record.recordDescription);
    const std::string price = formatPrice(withoutLeadingSpaces(record.recordPrice));
    kit.printAt(10, 3, description + "    " + price);
    // Set after both checks, so a failed lookup leaves the earlier text line in place.
    s.request.textLine = composeTextLine(s.options.textMode, description, price);
    return true;
}

void showRecordNotFound(Session& s) {
    ScreenKit& kit = s.kit;
    kit.setPen(15, 4);
    kit.drawSingleLineBox(12, 15, 14, 64);
    kit.printAt(13, 16, " RECORD DOES NOT EXIST - PRESS THE [Escape] KEY ");
    kit.setPen(kit.colors.normalForeground, kit.colors.normalBackground);
    while (!kit.waitKey().isCharacter(27)) kit.playAlertSound();
}

}  // namespace tav
