// The print run's steps (printLabelRun, printBarCodedLabels,
// printTextOnlyLabels, declared in screens/printing/printing_steps.h): the run
// the session's request makes (subsystems/barcode/label_run.h), printed label
// by label.
#include "screens/printing/illegal_character.h"
#include "screens/printing/printer_taking.h"
#include "screens/printing/run_progress.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "subsystems/barcode/label_run.h"

namespace tav {

Step printLabelRun(Session& session) {
    PrintRunState& run = session.run;
    run = PrintRunState{};
    PlannedRun planned = planLabelRun(session.request.productCode, session.request.textLine, session.request.labelCount,
                                      session.options.barCodeSize, session.options.withoutBarCodes, session.code39);
    run.labels = std::move(planned.run);
    if (planned.illegalCharacter) {
        reportIllegalCharacter(session.kit, *planned.illegalCharacter);
        return {returnToEntry, stepReturnToEntry};
    }
    run.lastLabel = run.labels.labelCount;
    run.active = true;
    if (run.labels.textOnly) return {printTextOnlyLabels, stepPrintTextOnlyLabels};
    return {printBarCodedLabels, stepPrintBarCodedLabels};
}

namespace {

// Prints run.currentLabel to run.lastLabel as one printer session: taken at
// the start (waiting while another run holds the printer), released when
// everything is delivered. The printer channel has no line width of its own:
// nothing is ever inserted into the stream, however long a strip is. Every
// label is delivered before the next one begins, so that a fault interrupts
// the label it belongs to and Retry re-enters here at run.currentLabel, from
// that label's first byte, in a session of its own.
Step printLabels(Session& session) {
    PrintRunState& run = session.run;
    if (!takePrinterForRun(session)) {
        run.active = false;
        return {returnToEntry, stepReturnToEntry};
    }
    const LabelRunBytes bytes = labelRunBytes(run.labels);
    PrinterPort& printer = session.platform.printer();
    RunProgress progress(session);
    for (; run.currentLabel <= run.lastLabel; ++run.currentLabel) {
        if (run.currentLabel == 1) printer.send(bytes.leading);
        printer.send(bytes.label);
        printer.finishLabel();
        if (progress.stopAfter(run.currentLabel)) run.lastLabel = run.currentLabel;
    }
    printer.send(bytes.closing);
    printer.endRun();
    run.active = false;
    return {returnToEntry, stepReturnToEntry};
}

}  // namespace

Step printBarCodedLabels(Session& session) { return printLabels(session); }

Step printTextOnlyLabels(Session& session) { return printLabels(session); }

}  // namespace tav
