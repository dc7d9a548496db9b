#include "screens/printing/printer_check.h"

#include <string>
#include <string_view>

#include "platform/label_page/die_cut_sheets.h"
#include "screens/printing/printer_lines.h"
#include "screens/session.h"
#include "screens/steps.h"

namespace tav {

namespace {

// A fault in a run that may have left part of a label printed names that
// label: the first the printer had not wholly taken, where Retry goes on;
// one on sheets of labels names the labels on the sheets that printed.
std::string withLabelNamed(const Session& session) {
    std::string cause = session.run.faultCause;
    if (!session.run.active) return cause;
    cause = labelpage::withSheetLabelsNumbered(cause, session.run.currentLabel);
    constexpr std::string_view part = "; part of a label may have printed";
    if (!cause.ends_with(part)) return cause;
    cause.resize(cause.size() - part.size());
    return cause + "; part of label " + std::to_string(session.run.currentLabel) + " may have printed";
}

}  // namespace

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
    showPrinterLines(kit, withLabelNamed(session));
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
