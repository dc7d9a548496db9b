/*
 * Turns an entered product code and text line into a checked run, and a run into printer bytes.
 * planLabelRun comes first, and its illegalCharacter must be empty before a bar-coded run goes to
 * labelRunBytes. The label is built once whatever labelCount is; repeating it is left to whoever
 * sends the bytes.
 */
#include "subsystems/barcode/label_run.h"

#include "subsystems/barcode/code39_encode.h"
#include "subsystems/barcode/label_bytes.h"

namespace tav {

PlannedRun planLabelRun(std::string_view productCode, std::string_view textLine, int labelCount, int barCodeSize,
                        bool withoutBarCodes, const Code39Table& table) {
    PlannedRun planned;
    LabelRun& run = planned.run;
    run.humanReadableLine = productCode;
    run.framedCode = productCode;
    frameProductCode(run.framedCode);
    run.textLine = textLine.empty() ? std::string_view("  ") : textLine;
    run.labelCount = labelCount;
    // No check: any character may be printed as plain text.
    run.textOnly = withoutBarCodes;
    // Text-only runs stop here, so barCodeSize and the table go unused and the bar fields keep
    // their defaults.
    if (run.textOnly) return planned;

    run.geometry = geometryForSize(barCodeSize);
    EncodeResult encoded = encodeProductCode(run.framedCode, table);
    if (!encoded.encoded()) {
        planned.illegalCharacter = encoded.illegalCharacter;
        return planned;
    }
    run.barPattern = std::move(encoded.barPattern);
    // Measures the pattern in run, because the one in encoded has just been moved from.
    run.rowColumns = measureBarCode(run.barPattern, run.geometry);
    return planned;
}

LabelRunBytes labelRunBytes(const LabelRun& run) {
    // No closing bytes: the 1/6-inch spacing is already in force. A bar-coded label ends at
    // spacing 74, so that run restores it.
    if (run.textOnly) return {sixthInchSpacing(), textOnlyLabel(run.textLine, run.humanReadableLine), {}};
    return {{},
            barCodedLabel(
                BarCodedLabelParts{run.textLine, run.barPattern, run.geometry, run.rowColumns, run.humanReadableLine}),
            sixthInchSpacing()};
}

}  // namespace tav
