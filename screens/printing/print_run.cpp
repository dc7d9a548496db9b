#include "screens/printing/print_run.h"

#include "screens/printing/illegal_character.h"
#include "screens/printing/printer_taking.h"
#include "screens/printing/run_progress.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "subsystems/barcode/bar_code_geometry.h"
#include "subsystems/barcode/code39_encode.h"
#include "subsystems/barcode/label_bytes.h"

namespace tav {

Step printLabelRun(Session& session) {
    PrintRunState& run = session.run;
    run = PrintRunState{};
    run.humanReadableLine = session.request.productCode;
    run.lastLabel = session.request.labelCount;
    frameProductCode(session.request.productCode);
    if (session.request.textLine.empty()) session.request.textLine = "  ";

    if (session.options.withoutBarCodes) {
        // No validation: any character may be printed as plain text.
        run.textOnly = true;
        run.active = true;
        return {printTextOnlyLabels, stepPrintTextOnlyLabels};
    }

    run.geometry = geometryForSize(session.options.barCodeSize);
    EncodeResult encoded = encodeProductCode(session.request.productCode, session.code39);
    if (!encoded.encoded()) {
        reportIllegalCharacter(session.kit, encoded.illegalCharacter);
        return {returnToEntry, stepReturnToEntry};
    }
    run.barPattern = std::move(encoded.barPattern);
    run.rowColumns = measureBarCode(run.barPattern, run.geometry);
    run.active = true;
    return {printBarCodedLabels, stepPrintBarCodedLabels};
}

std::vector<uint8_t> barCodedLabel(const LabelRequest& request, const PrintRunState& run) {
    return barCodedLabel(
        BarCodedLabelParts{request.textLine, run.barPattern, run.geometry, run.rowColumns, run.humanReadableLine});
}

std::vector<uint8_t> textOnlyLabel(const LabelRequest& request, const PrintRunState& run) {
    return textOnlyLabel(request.textLine, run.humanReadableLine);
}

namespace {

// Prints run.currentLabel to run.lastLabel as one printer session: taken at
// the start (waiting while another run holds the printer), released when
// everything is delivered. The printer channel has no line width of its own:
// nothing is ever inserted into the stream, however long a strip is. Every
// label is delivered before the next one begins, so that a fault interrupts
// the label it belongs to and Retry re-enters here at run.currentLabel, from
// that label's first byte, in a session of its own. A run without bar codes
// sets the line spacing of 1/6 inch before its first label; a bar-coded run
// sets it after its last.
Step printLabels(Session& session, const std::vector<uint8_t>& label) {
    PrintRunState& run = session.run;
    if (!takePrinterForRun(session)) {
        run.active = false;
        return {returnToEntry, stepReturnToEntry};
    }
    PrinterPort& printer = session.platform.printer();
    RunProgress progress(session);
    for (; run.currentLabel <= run.lastLabel; ++run.currentLabel) {
        if (run.textOnly && run.currentLabel == 1) printer.send(sixthInchSpacing());
        printer.send(label);
        printer.finishLabel();
        if (progress.stopAfter(run.currentLabel)) run.lastLabel = run.currentLabel;
    }
    if (!run.textOnly) printer.send(sixthInchSpacing());
    printer.endRun();
    run.active = false;
    return {returnToEntry, stepReturnToEntry};
}

}  // namespace

Step printBarCodedLabels(Session& session) { return printLabels(session, barCodedLabel(session.request, session.run)); }

Step printTextOnlyLabels(Session& session) { return printLabels(session, textOnlyLabel(session.request, session.run)); }

}  // namespace tav
