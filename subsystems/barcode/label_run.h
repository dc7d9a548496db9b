#pragma once
// One print run: labelCount identical labels of one product code and text
// line, and the printer bytes it is made of. The label program's print run
// and tavomire-print both print what this makes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer_label/printer_label.h"
#include "subsystems/barcode/bar_code_geometry.h"
#include "subsystems/barcode/code39_table.h"

namespace tav {

struct LabelRun {
    std::string humanReadableLine;  // the code as entered: the plain line of every label
    std::string framedCode;         // with "*" at both ends (frameProductCode)
    std::string textLine;           // as printed: an empty text line is two spaces
    int labelCount = 1;
    int barCodeSize = 1;    // 1 to 5
    bool textOnly = false;  // labels without bar codes
    // Bar-coded runs only:
    std::string barPattern;  // the framed code's elements
    BarCodeGeometry geometry;
    uint16_t rowColumns = 0;
    // A symbology other than Code 39: its symbol's bit-image lines, printed
    // where the Code 39 strips would be (barPattern is then empty).
    std::vector<uint8_t> symbolLines;
    // Its plain line where it sets the code's digits under their bars (EAN
    // and UPC), printed in place of the code as entered.
    std::vector<uint8_t> symbolDigits;
};

struct PlannedRun {
    LabelRun run;
    // The first character of the framed code that Code 39 cannot encode: the
    // run must not print. Runs without bar codes are not checked.
    std::optional<uint8_t> illegalCharacter;
    // Why another symbology cannot hold the code, in words: the run must not
    // print either.
    std::string refusal;
    bool refused() const { return illegalCharacter || !refusal.empty(); }
};

// The run before any bar code is drawn: the code framed, the text line as
// printed, the count and the size.
LabelRun unencodedLabelRun(std::string_view productCode, std::string_view textLine, int labelCount, int barCodeSize,
                           bool withoutBarCodes);

// Frames the code, and for a bar-coded run checks and encodes it and
// measures its strips (barCodeSize 1 to 5).
PlannedRun planLabelRun(std::string_view productCode, std::string_view textLine, int labelCount, int barCodeSize,
                        bool withoutBarCodes, const Code39Table& table);

// A run's bytes: `leading` before its first label, `label` for each label,
// `closing` after its last. A run without bar codes sets the 1/6-inch line
// spacing before its first label; a bar-coded run sets it after its last.
struct LabelRunBytes {
    std::vector<uint8_t> leading;
    std::vector<uint8_t> label;
    std::vector<uint8_t> closing;
};

LabelRunBytes labelRunBytes(const LabelRun& run);

// A label of the run as the printer port takes it, with the run's leading
// bytes before it (`first`) and its closing bytes after it (`last`) where
// the caller sends them with the label.
PrinterLabel printerLabel(const LabelRun& run, const LabelRunBytes& bytes, LabelSymbology symbology, bool first,
                          bool last);

}  // namespace tav
