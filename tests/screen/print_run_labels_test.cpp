// What the print run hands the printer port: whole labels (the code, the
// text line, the size, the symbology setting and the 9-pin bytes), checked
// before the first one is sent; what a printer that lays labels out says of
// them shows below the entry, in the code page, and one it refuses is the
// printer check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_error.h"
#include "platform/headless/headless_platform.h"
#include "subsystems/nine_pin_symbols/nine_pin_symbol.h"
#include "subsystems/symbology/symbol_modules.h"
#include "tests/support/expected_labels.h"
#include "tests/support/program_harness.h"
#include "tests/support/screen_attributes.h"

namespace tav {
namespace {

using test::operator+;

// A label of another symbology than Code 39 as the 9-pin printer gets it:
// the Code 39 label's lines with the symbol's in place of the bars.
test::PrinterBytes symbolLabel(const std::string& text, const std::string& code, symbology::Symbology symbology,
                               int size) {
    const symbology::EncodedSymbol encoded = symbology::encodeSymbol(code, symbology);
    EXPECT_TRUE(encoded.encoded) << encoded.refusal;
    return test::PrinterBytes{27, '3', 28} + test::PrinterBytes(text.begin(), text.end()) + test::PrinterBytes{13, 10} +
           ninepin::ninePinSymbolLines(encoded.modules, size) +
           test::PrinterBytes{27, '3', 4, ' ', 13, 10, 27, '3', 74} + test::PrinterBytes(code.begin(), code.end()) +
           test::PrinterBytes{13, 10};
}

// Create Labels with descriptions and prices at size 3, the code, its text
// line and the count: the run prints.
void runLabels(test::ProgramHarness& h, const std::string& code, const std::string& text, int count) {
    h.startAtMainMenu();
    h.type("<Enter><Enter><Enter>3");
    h.type(code + "<Enter>" + text + "<Enter>" + std::to_string(count) + "<Enter>");
    h.settle();
}

TEST(PrintRunLabels, ThePortGetsWholeLabelsWithTheSymbologySetting) {
    test::ProgramHarness h;
    h.platform.symbology = LabelSymbology::code128;
    runLabels(h, "A-17", "LAMP \x9C 4", 3);
    const HeadlessPrinter& printer = h.platform.printerDevice;
    ASSERT_EQ(printer.labels.size(), 3u);
    std::vector<uint8_t> bytes;
    for (const PrinterLabel& label : printer.labels) {
        EXPECT_EQ(label.code, "A-17");
        EXPECT_EQ(label.text, "LAMP \x9C 4");
        EXPECT_EQ(label.size, 3);
        EXPECT_TRUE(label.barCodes);
        EXPECT_EQ(label.symbology, LabelSymbology::code128);
        EXPECT_TRUE(label.sameLabel(printer.labels.front()));
        bytes.insert(bytes.end(), label.bytes.begin(), label.bytes.end());
    }
    // The 9-pin bytes are the run's, in the symbology asked for, the closing
    // command after the last label.
    const test::PrinterBytes one = symbolLabel("LAMP \x9C 4", "A-17", symbology::Symbology::code128, 3);
    EXPECT_EQ(bytes, test::times(3, one));
    EXPECT_EQ(printer.delivered, test::times(3, one) + test::spacingSixth);
    // One check, of the run's first label, before anything was sent.
    ASSERT_EQ(printer.labelsChecked.size(), 1u);
    ASSERT_EQ(printer.labelsChecked.front().size(), 1u);
    EXPECT_EQ(printer.labelsChecked.front().front().bytes, one);
}

// With a symbology set, a code is checked by it, not as Code 39: one it
// cannot hold is refused with its reason, blinking where the printer's words
// show, before anything is sent; any key leads back to the empty entry.
TEST(PrintRunLabels, ACodeTheSymbologyCannotHoldIsRefusedWithItsReason) {
    test::ProgramHarness h;
    h.platform.symbology = LabelSymbology::ean13;
    h.startAtMainMenu();
    h.type("<Enter><Enter><Enter>3");
    h.type("4006381333932<Enter>SOAP<Enter>2<Enter>");
    const size_t tones = h.platform.speakerDevice.tones.size();
    h.settle();
    const HeadlessPrinter& printer = h.platform.printerDevice;
    EXPECT_TRUE(printer.labels.empty());
    EXPECT_TRUE(printer.labelsChecked.empty());
    // Broken at the last blank that fits the row, each row centred.
    EXPECT_EQ(h.text(19, 2, 78), "\"4006381333932\" is not an EAN-13 code: its check digit is 2, the digits before");
    EXPECT_EQ(h.text(20, 2, 78), std::string(24, ' ') + "it ask for 1 -- PRESS ANY KEY" + std::string(25, ' '));
    EXPECT_EQ(h.cell(19, 40).attribute, test::blinkingAttr);
    EXPECT_GT(h.platform.speakerDevice.tones.size(), tones);  // the alert
    h.type("x");
    h.settle();
    EXPECT_EQ(h.text(8, 4, 21), "ENTER/SCAN PRODUCT #:");
    EXPECT_EQ(h.text(8, 26, 50), std::string(50, ' '));
    for (int row = 19; row <= 21; ++row) EXPECT_EQ(h.text(row, 2, 78), std::string(78, ' ')) << row;
    EXPECT_TRUE(printer.labels.empty());

    // Characters Code 39 has not, in a code the symbology holds, print.
    h.platform.symbology = LabelSymbology::code128;
    h.type("a@b_7<Enter>SOAP<Enter>1<Enter>");
    h.settle();
    ASSERT_EQ(printer.labels.size(), 1u);
    EXPECT_EQ(printer.delivered, symbolLabel("SOAP", "A@B_7", symbology::Symbology::code128, 3) + test::spacingSixth);
    EXPECT_EQ(h.text(19, 2, 78), std::string(78, ' '));
}

TEST(PrintRunLabels, TheLayoutsNoteShowsBelowTheEntryInTheCodePage) {
    test::ProgramHarness h;
    h.platform.printerDevice.labelCheck = [](const std::vector<PrinterLabel>&) {
        return std::vector<std::string>{
            "size 3 does not fit on the 2.00 x 1.00 in stock: the label is printed at size 2",
            "the text line is printed as \"LAMP \u00A3\u2026\""};
    };
    runLabels(h, "A-17", "LAMP \x9C 4", 1);
    EXPECT_EQ(h.platform.printerDevice.labels.size(), 1u);
    EXPECT_EQ(h.text(8, 4, 21), "ENTER/SCAN PRODUCT #:");
    const std::string shown[] = {
        "Size 3 does not fit on the 2.00 x 1.00 in stock: the label is printed at size ",
        std::string(18, ' ') + "2; the text line is printed as \"LAMP \x9C...\"" + std::string(18, ' ')};
    EXPECT_EQ(h.text(19, 2, 78), shown[0]);
    EXPECT_EQ(h.text(20, 2, 78), shown[1]);
    // A run the printer says nothing of leaves the row blank.
    h.platform.printerDevice.labelCheck = {};
    h.type("B-2<Enter><Enter>1<Enter>");
    h.settle();
    EXPECT_EQ(h.platform.printerDevice.labels.size(), 2u);
    for (int row = 19; row <= 21; ++row) EXPECT_EQ(h.text(row, 2, 78), std::string(78, ' ')) << row;
}

TEST(PrintRunLabels, ALabelThePrinterRefusesIsThePrinterCheckWithItsWords) {
    test::ProgramHarness h;
    const std::string words =
        "ipp://printer.shop:631/ipp/print: the label of \"ABCDEFGHIJKL\" in Code 128 needs 1.84 x 0.40 in at its "
        "smallest module (2 dots), more than the 1.50 x 1.00 in stock holds; the smallest common stock that takes it "
        "is 2 x 1 in (oe_2x1-label_2x1in)";
    h.platform.printerDevice.labelCheck = [&](const std::vector<PrinterLabel>&) -> std::vector<std::string> {
        raiseError(err::deviceIoError, pos::printerMedia, words);
    };
    runLabels(h, "ABCDEFGHIJKL", "", 1);
    EXPECT_NE(h.row(16).find("PRINTER DOES NOT RESPOND"), std::string::npos) << h.row(16);
    std::string shown;
    for (int row = 19; row <= 22; ++row) {
        std::string line = h.text(row, 2, 78);
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
        shown += (shown.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(shown, words);
    EXPECT_TRUE(h.platform.printerDevice.labels.empty());
    EXPECT_TRUE(h.platform.printerDevice.delivered.empty());
}

}  // namespace
}  // namespace tav
