/*
 * Builds the printer bytes of a label in memory and returns them; nothing here reaches a printer.
 * The bar-coded and symbol labels share one frame, labelAround, which takes the symbol and the
 * plain line as callbacks that write into a LabelCollector. The text-only label writes its lines
 * straight into a collector and sets no line spacing of its own, so sixthInchSpacing has to go to
 * the printer before it.
 */
#include "subsystems/barcode/label_bytes.h"

#include <algorithm>

#include "platform/devices.h"
#include "subsystems/barcode/bar_code_render.h"
#include "subsystems/barcode/printer_text.h"

namespace tav {

namespace {

constexpr uint8_t cr = 13, lf = 10;

// Collects what the label assembly sends, so that a label is built once and
// sent whole for every label of the run.
class LabelCollector : public PrinterBytes {
public:
    void send(std::span<const uint8_t> b) override {
        const size_t at = bytes.size();
        bytes.resize(at + b.size());
        std::copy(b.begin(), b.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
    }
    using PrinterBytes::send;
    std::vector<uint8_t> bytes;
};

// A line of text, its control bytes as spaces, and CR LF.
void sendLine(PrinterBytes& printer, std::string_view text) {
    printer.send(withControlBytesAsSpaces(text));
    printer.send({cr, lf});
}

void sendLineSpacing(PrinterBytes& printer, uint8_t n216ths) { printer.send({esc::escape, esc::lineSpacing, n216ths}); }

// The label around its symbol: the text line above, the plain line below.
template <class DrawSymbol, class DrawPlainLine>
std::vector<uint8_t> labelAround(std::string_view textLine, DrawSymbol&& drawSymbol, DrawPlainLine&& drawPlainLine) {
    // Each spacing goes before the line whose line feed it governs, in units of 1/216 inch. The
    // bar code sets 22 for its strips, so 4 and 74 have to be set anew after the symbol.
    LabelCollector label;
    sendLineSpacing(label, 28);
    sendLine(label, textLine);
    drawSymbol(label);
    sendLineSpacing(label, 4);
    sendLine(label, " ");
    sendLineSpacing(label, 74);
    drawPlainLine(label);
    return std::move(label.bytes);
}

}  // namespace

void frameProductCode(std::string& code) {
    // The empty test comes first because front() needs a character, and the insertion leaves one
    // for back(). So "123" becomes "*123*", while an empty code or a lone "*" ends as a single
    // "*".
    if (code.empty() || code.front() != '*') code.insert(code.begin(), '*');
    if (code.back() != '*') code.push_back('*');
}

std::vector<uint8_t> barCodedLabel(const BarCodedLabelParts& parts) {
    return labelAround(
        parts.textLine,
        [&](PrinterBytes& label) { renderBarCode(label, parts.barPattern, parts.geometry, parts.rowColumns); },
        [&](PrinterBytes& label) { sendLine(label, parts.humanReadableLine); });
}

std::vector<uint8_t> symbolLabel(std::string_view textLine, std::span<const uint8_t> symbolLines,
                                 std::string_view humanReadableLine, std::span<const uint8_t> plainLine) {
    // The symbol goes out byte for byte: turning its control bytes into spaces, as sendLine does
    // with text, would destroy its commands.
    return labelAround(
        textLine, [&](PrinterBytes& label) { label.send(symbolLines); },
        [&](PrinterBytes& label) {
            if (plainLine.empty())
                sendLine(label, humanReadableLine);
            else
                label.send(plainLine);
        });
}

std::vector<uint8_t> textOnlyLabel(std::string_view textLine, std::string_view humanReadableLine) {
    LabelCollector label;
    for (std::string_view line : {textLine, std::string_view(" "), std::string_view(" "), humanReadableLine,
                                  std::string_view(" "), std::string_view(" ")}) {
        sendLine(label, line);
    }
    return std::move(label.bytes);
}

std::vector<uint8_t> sixthInchSpacing() { return {esc::escape, esc::sixthInch}; }

}  // namespace tav
