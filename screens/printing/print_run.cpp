#include "screens/printing/print_run.h"

#include "screens/printing/illegal_character.h"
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

// The printer channel has no line width of its own: nothing is ever inserted
// into the stream, however long a strip is. Every label is delivered before
// the next one begins, so that a fault interrupts the label it belongs to and
// Retry re-enters here at run.currentLabel, from that label's first byte.
Step printBarCodedLabels(Session& session) {
    PrinterPort& printer = session.platform.printer();
    PrintRunState& run = session.run;
    const std::vector<uint8_t> label = barCodedLabel(session.request, run);
    for (; run.currentLabel <= session.request.labelCount; ++run.currentLabel) {
        printer.send(label);
        printer.finishLabel();
    }
    printer.send(sixthInchSpacing());
    printer.finishLabel();
    run.active = false;
    return {returnToEntry, stepReturnToEntry};
}

// The line spacing of 1/6 inch is set at the start of the run; a retried
// label after the first follows labels that were printed with it already.
Step printTextOnlyLabels(Session& session) {
    PrinterPort& printer = session.platform.printer();
    PrintRunState& run = session.run;
    const std::vector<uint8_t> label = textOnlyLabel(session.request, run);
    for (; run.currentLabel <= session.request.labelCount; ++run.currentLabel) {
        if (run.currentLabel == 1) printer.send(sixthInchSpacing());
        printer.send(label);
        printer.finishLabel();
    }
    run.active = false;
    return {returnToEntry, stepReturnToEntry};
}

}  // namespace tav
