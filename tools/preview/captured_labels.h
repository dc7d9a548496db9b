#pragma once
// The labels of a captured stream of the label program (or tavomire-print)
// recovered as what was asked for: the text line from the characters printed
// above the bars, the code from the bars themselves (Code 39, checked against
// the code printed under them), the bar-code size from the widths of the
// bars and spaces and the number of strips. A label without bar codes gives
// its text line and code from its first and fourth lines. The rendered
// printers lay each one out from that (printer_pages.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/printer_label/printer_label.h"
#include "subsystems/barcode/code39_table.h"

namespace tav::preview {

// One label's bytes and where they begin in the stream.
struct LabelBytes {
    std::span<const uint8_t> bytes;
    uint64_t offset = 0;
};

// Cuts a stream, as it arrives in pieces of any size, into its labels: each
// bar-coded label begins with ESC 3 28; a run without bar codes (begun by
// ESC 2) has six lines a label. What precedes the first label and follows
// the last one is a piece of its own, which prints nothing. Only the label
// being cut is kept.
class LabelCutter {
public:
    // `piece` is called with each piece cut off, its bytes valid during the call.
    explicit LabelCutter(std::function<void(const LabelBytes&)> piece) : piece_(std::move(piece)) {}

    void feed(std::span<const uint8_t> bytes);
    // The stream has ended: its last piece.
    void finish();
    // The bytes of the piece not yet cut off, and where it begins.
    size_t held() const { return held_.size(); }
    uint64_t heldFrom() const { return heldFrom_; }

private:
    void decide(size_t have);
    void cutAt(uint64_t offset);

    std::function<void(const LabelBytes&)> piece_;
    std::vector<uint8_t> held_;  // the bytes from heldFrom_ on
    uint64_t heldFrom_ = 0;
    uint64_t fed_ = 0;
    size_t undecided_ = 0;  // the last bytes held, whose place is told by the bytes after them
    bool skipNext_ = false, textOnlyRun_ = false, lineStartsLabel_ = false;
    int lines_ = 0;
};

// The pieces of a whole stream, as a LabelCutter cuts it.
std::vector<LabelBytes> splitLabels(std::span<const uint8_t> stream);

struct RecoveredLabel {
    bool blank = false;                 // the piece prints nothing: it is no label
    std::optional<PrinterLabel> label;  // code, text, size and bar codes; nothing when not recovered
    std::string problem;                // why not, in words
};

// The label one piece prints. Never throws for any bytes.
RecoveredLabel recoverLabel(std::span<const uint8_t> bytes, const Code39Table& table);

}  // namespace tav::preview
