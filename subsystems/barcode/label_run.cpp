/*
 * Turns a code, a text line and a count into a planned run, and the run into printer bytes.
 * planLabelRun fills the LabelRun, labelRunBytes builds the leading, label and closing bytes from
 * it, and printerLabel joins these into what one label sends. The caller has to look at refused()
 * in between, since a bar-coded plan refused here comes back without a bar pattern.
 */
#include "subsystems/barcode/label_run.h"

#include "subsystems/barcode/code39_encode.h"
#include "subsystems/barcode/label_bytes.h"

namespace tav {

LabelRun unencodedLabelRun(std::string_view productCode, std::string_view textLine, int labelCount, int barCodeSize,
                           bool withoutBarCodes) {
    LabelRun run;
    run.humanReadableLine = productCode;
    run.framedCode = productCode;
    frameProductCode(run.framedCode);
    run.textLine = textLine.empty() ? std::string_view("  ") : textLine;
    run.labelCount = labelCount;
    run.barCodeSize = barCodeSize;
    run.textOnly = withoutBarCodes;
    return run;
}

PlannedRun planLabelRun(std::string_view productCode, std::string_view textLine, int labelCount, int barCodeSize,
                        bool withoutBarCodes, const Code39Table& table) {
    PlannedRun planned;
    LabelRun& run = planned.run;
    run = unencodedLabelRun(productCode, textLine, labelCount, barCodeSize, withoutBarCodes);
    // No check: any character may be printed as plain text.
    if (run.textOnly) return planned;

    run.geometry = geometryForSize(barCodeSize);
    EncodeResult encoded = encodeProductCode(run.framedCode, table);
    if (!encoded.encoded()) {
        planned.illegalCharacter = encoded.illegalCharacter;
        return planned;
    }
    run.barPattern = std::move(encoded.barPattern);
    // Needs both the pattern and the geometry set above. With the default widths of
    // BarCodeGeometry a character takes 3 x 3 + 7 x 1 + 5 x 1 = 21 columns, so "*123*" measures
    // 105.
    run.rowColumns = measureBarCode(run.barPattern, run.geometry);
    return planned;
}

LabelRunBytes labelRunBytes(const LabelRun& run) {
    if (run.textOnly) return {sixthInchSpacing(), textOnlyLabel(run.textLine, run.humanReadableLine), {}};
    // Symbol lines mark a run of another symbology. Its barPattern is empty, so it must be caught
    // before the Code 39 case below.
    if (!run.symbolLines.empty())
        return {{},
                symbolLabel(run.textLine, run.symbolLines, run.humanReadableLine, run.symbolDigits),
                sixthInchSpacing()};
    return {{},
            barCodedLabel(
                BarCodedLabelParts{run.textLine, run.barPattern, run.geometry, run.rowColumns, run.humanReadableLine}),
            sixthInchSpacing()};
}

PrinterLabel printerLabel(const LabelRun& run, const LabelRunBytes& bytes, LabelSymbology symbology, bool first,
                          bool last) {
    PrinterLabel label;
    label.code = run.humanReadableLine;
    label.text = run.textLine;
    label.size = run.barCodeSize;
    label.barCodes = !run.textOnly;
    label.symbology = symbology;
    // The label of a one-label run can be both first and last, and then carries leading, label and
    // closing bytes in that order.
    if (first) label.bytes = bytes.leading;
    label.bytes.insert(label.bytes.end(), bytes.label.begin(), bytes.label.end());
    if (last) label.bytes.insert(label.bytes.end(), bytes.closing.begin(), bytes.closing.end());
    return label;
}

}  // namespace tav
