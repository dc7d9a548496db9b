#include "barcode/print_run.h"

#include "app/session.h"
#include "app/steps.h"
#include "barcode/bar_code_geometry.h"
#include "barcode/bar_code_render.h"
#include "entry/product_code_validation.h"

namespace tav {

namespace {

constexpr uint8_t CR = 13, LF = 10;

// Collects what the label assembly sends, so that a label is built once and
// sent whole for every label of the run.
class LabelBytes : public PrinterPort {
public:
    void send(std::span<const uint8_t> b) override { bytes.insert(bytes.end(), b.begin(), b.end()); }
    void finishLabel() override {}
    void close() override {}
    using PrinterPort::send;
    std::vector<uint8_t> bytes;
};

void sendLine(PrinterPort& printer, std::string_view text) {
    printer.send(text);
    printer.send({CR, LF});
}

void sendLineSpacing(PrinterPort& printer, uint8_t n216ths) { printer.send({esc::escape, esc::lineSpacing, n216ths}); }

}  // namespace

void frameProductCode(std::string& code) {
    if (code.empty() || code.front() != '*') code.insert(code.begin(), '*');
    if (code.back() != '*') code.push_back('*');
}

Step printLabelRun(Session& s) {
    PrintRunState& run = s.run;
    run = PrintRunState{};
    run.humanReadableLine = s.request.productCode;
    frameProductCode(s.request.productCode);
    if (s.request.textLine.empty()) s.request.textLine = "  ";

    if (s.options.withoutBarCodes) {
        // No validation: any character may be printed as plain text.
        run.textOnly = true;
        run.active = true;
        return {printTextOnlyLabels, stepPrintTextOnlyLabels};
    }

    run.geometry = geometryForSize(s.options.barCodeSize);
    EncodeResult encoded = encodeProductCode(s.request.productCode, s.code39);
    if (!encoded.encoded()) {
        reportIllegalCharacter(s.kit, encoded.illegalCharacter);
        return {returnToEntry, stepReturnToEntry};
    }
    run.barPattern = std::move(encoded.barPattern);
    run.rowColumns = measureBarCode(run.barPattern, run.geometry);
    run.active = true;
    return {printBarCodedLabels, stepPrintBarCodedLabels};
}

std::vector<uint8_t> barCodedLabel(const LabelRequest& request, const PrintRunState& run) {
    LabelBytes label;
    sendLineSpacing(label, 28);
    sendLine(label, request.textLine);
    renderBarCode(label, run.barPattern, run.geometry, run.rowColumns);
    sendLineSpacing(label, 4);
    sendLine(label, " ");
    sendLineSpacing(label, 74);
    sendLine(label, run.humanReadableLine);
    return std::move(label.bytes);
}

std::vector<uint8_t> textOnlyLabel(const LabelRequest& request, const PrintRunState& run) {
    LabelBytes label;
    for (std::string_view line : {std::string_view(request.textLine), std::string_view(" "), std::string_view(" "),
                                  std::string_view(run.humanReadableLine), std::string_view(" "),
                                  std::string_view(" ")}) {
        sendLine(label, line);
    }
    return std::move(label.bytes);
}

// The printer channel has no line width of its own: nothing is ever inserted
// into the stream, however long a strip is. Every label is delivered before
// the next one begins, so that a fault interrupts the label it belongs to and
// Retry re-enters here at run.currentLabel, from that label's first byte.
Step printBarCodedLabels(Session& s) {
    PrinterPort& printer = s.platform.printer();
    PrintRunState& run = s.run;
    const std::vector<uint8_t> label = barCodedLabel(s.request, run);
    for (; run.currentLabel <= s.request.labelCount; ++run.currentLabel) {
        printer.send(label);
        printer.finishLabel();
    }
    printer.send({esc::escape, esc::sixthInch});
    printer.finishLabel();
    run.active = false;
    return {returnToEntry, stepReturnToEntry};
}

// The line spacing of 1/6 inch is set at the start of the run; a retried
// label after the first follows labels that were printed with it already.
Step printTextOnlyLabels(Session& s) {
    PrinterPort& printer = s.platform.printer();
    PrintRunState& run = s.run;
    const std::vector<uint8_t> label = textOnlyLabel(s.request, run);
    for (; run.currentLabel <= s.request.labelCount; ++run.currentLabel) {
        if (run.currentLabel == 1) printer.send({esc::escape, esc::sixthInch});
        printer.send(label);
        printer.finishLabel();
    }
    run.active = false;
    return {returnToEntry, stepReturnToEntry};
}

Step returnToEntry(Session& s) {
    s.kit.clearWorkArea();
    if (s.menuChoice == 2) return {openDatabaseAndEnterCode, stepOpenProductDatabase};
    return {runKeyboardEntry, stepLabelEntry};
}

}  // namespace tav
