#pragma once
// The labels of a captured stream of the label program (or tavomire-print)
// recovered as what was asked for: the text line from the characters printed
// above the bars, the code from the bars themselves (Code 39, checked against
// the code printed under them), the bar-code size from the widths of the
// bars and spaces and the number of strips. A label without bar codes gives
// its text line and code from its first and fourth lines. The rendered
// printers lay each one out from that (printer_pages.h).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/printer_label/printer_label.h"
#include "subsystems/barcode/code39_table.h"

namespace tav::preview {

// One label's bytes and where they begin in the stream.
struct LabelBytes {
    std::span<const uint8_t> bytes;
    uint64_t offset = 0;
};

// The stream cut into its labels: each bar-coded label begins with ESC 3 28;
// a run without bar codes (begun by ESC 2) has six lines a label. What
// precedes the first label and follows the last one is a piece of its own,
// which prints nothing.
std::vector<LabelBytes> splitLabels(std::span<const uint8_t> stream);

struct RecoveredLabel {
    bool blank = false;                 // the piece prints nothing: it is no label
    std::optional<PrinterLabel> label;  // code, text, size and bar codes; nothing when not recovered
    std::string problem;                // why not, in words
};

// The label one piece prints. Never throws for any bytes.
RecoveredLabel recoverLabel(std::span<const uint8_t> bytes, const Code39Table& table);

}  // namespace tav::preview
