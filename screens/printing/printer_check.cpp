#include "screens/printing/printer_check.h"

#include "screens/printing/printer_lines.h"
#include "screens/session.h"
#include "screens/steps.h"

namespace tav {

PrinterCheckChoice printerCheckChoiceFor(KeyEvent key) {
    if (key.isCharacter(key::escape) || key.isCharacter('A') || key.isCharacter('a'))
        return PrinterCheckChoice::restart;
    return PrinterCheckChoice::retry;
}

Step runPrinterCheck(Session& session) {
    ScreenKit& kit = session.kit;
    kit.flushKeyboard();  // keys typed while the printer was failing do not count
    kit.setPen(kit.colors.alertForeground, kit.colors.alertBackground);
    drawPrinterBox(kit, "   PRINTER DOES NOT RESPOND -- (R)-Retry  (A)-Abort   ");
    kit.setPen(kit.colors.normalForeground, kit.colors.normalBackground);
    // Why: the destination, the reason and the usual remedy.
    showPrinterLines(kit, causeWithLabelNamed(session.run, session.run.faultCause));
    kit.playAlertSound();
    const KeyEvent key = kit.waitKey();

    if (printerCheckChoiceFor(key) == PrinterCheckChoice::restart) {
        session.closeAllFiles();
        session.platform.process().restartProgram();
    }
    clearPrinterBoxAndLines(kit);
    // The interrupted run goes on from the start of its current label. A
    // printer fault outside a run has no label to resume: the flow's entry follows.
    if (!session.run.active) return {returnToEntry, stepReturnToEntry};
    if (session.run.labels.textOnly) return {printTextOnlyLabels, stepPrintTextOnlyLabels};
    return {printBarCodedLabels, stepPrintBarCodedLabels};
}

}  // namespace tav
