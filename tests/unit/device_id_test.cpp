// IEEE 1284 device IDs as printers answer them: the length bytes, the keys in
// their long and short names, case and spaces, and the label language named
// in the command sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "subsystems/label_languages/device_id.h"

namespace tav::labellang {
namespace {

// Puts a two-byte length, high byte first, before the text. The length counts its own two bytes:
// 28 characters give 30, sent as 00 1E.
std::string withLength(const std::string& text) {
    const size_t length = text.size() + 2;
    // Braces make a string of these two bytes; parentheses would mean a repeat count and a
    // character.
    return std::string{static_cast<char>(length >> 8), static_cast<char>(length & 0xff)} + text;
}

TEST(DeviceId, PrintersOwnIdsAndTheirLabelLanguage) {
    struct Case {
        std::string text;
        // Filled by position: manufacturer, model, command sets, class, description, whatever
        // order the keys have in the text.
        DeviceId expected;
        // ZPL wins wherever it stands in the list: "EPL2,ZPL" gives zpl. "zpl ii" counts as ZPL
        // too, while EPL1 alone gives none.
        LabelLanguage language;
    };
    const std::vector<Case> cases = {
        {"MFG:Zebra Technologies;CMD:ZPL;MDL:ZD420;CLS:PRINTER;",
         {"Zebra Technologies", "ZD420", {"ZPL"}, "PRINTER", ""},
         LabelLanguage::zpl},
        {"MFG:Zebra;CMD:EPL2;MDL:LP 2844;CLS:PRINTER;DES:Zebra LP 2844;",
         {"Zebra", "LP 2844", {"EPL2"}, "PRINTER", "Zebra LP 2844"},
         LabelLanguage::epl2},
        {"MANUFACTURER:Zebra Technologies;COMMAND SET:EPL2,ZPL;MODEL:ZTC GK420d;CLASS:PRINTER;",
         {"Zebra Technologies", "ZTC GK420d", {"EPL2", "ZPL"}, "PRINTER", ""},
         LabelLanguage::zpl},
        {"mfg: Zebra ; cmd: zpl ii, epl ; mdl:ZT230;",
         {"Zebra", "ZT230", {"zpl ii", "epl"}, "", ""},
         LabelLanguage::zpl},
        {"MFG:Hewlett-Packard;CMD:PJL,PCL,POSTSCRIPT;MDL:HP LaserJet 4250;CLS:PRINTER;DES:Hewlett-Packard LaserJet "
         "4250;",
         {"Hewlett-Packard",
          "HP LaserJet 4250",
          {"PJL", "PCL", "POSTSCRIPT"},
          "PRINTER",
          "Hewlett-Packard LaserJet 4250"},
         LabelLanguage::none},
        {"MFG:EPSON;CMD:ESCPL2,BDC;MDL:LQ-690;CLS:PRINTER;DES:EPSON LQ-690;",
         {"EPSON", "LQ-690", {"ESCPL2", "BDC"}, "PRINTER", "EPSON LQ-690"},
         LabelLanguage::none},
        {"MFG:Zebra;CMD:EPL1;MDL:TLP 2742", {"Zebra", "TLP 2742", {"EPL1"}, "", ""}, LabelLanguage::none},
        {"garbage;MFG;:no key;", {}, LabelLanguage::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DeviceId id = parseDeviceId(withLength(c.text));
        // Compares the whole id, so a value that lands in the wrong field fails as well. Values
        // lose the spaces around them but keep their case.
        EXPECT_EQ(id, c.expected);
        EXPECT_EQ(labelLanguageOf(id), c.language);
    }
}

TEST(DeviceId, LengthBytesAsPrintersSendThem) {
    const std::string text = "MFG:Zebra;CMD:ZPL;MDL:ZD420;";
    // One byte is enough here, as the text's 28 characters make a length of 30.
    const auto length = static_cast<char>(text.size() + 2);
    // A length in the wrong byte order is far too large: 1E 00 read high byte first is 7680,
    // against 30 bytes sent. 03 00 announces 768, and the pairs that did arrive must still be
    // read.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"big-endian", withLength(text)},
        {"little-endian", std::string{length, '\0'} + text},
        {"little-endian, NULs after", std::string{length, '\0'} + text + std::string(4, '\0')},
        {"longer than what was read", std::string{'\x03', '\x00'} + text},
        {"NUL padding after the text", withLength(text + std::string(6, '\0'))},
        {"a length that cuts off a trailing pair", withLength(text) + "DES:not counted;"},
    };
    for (const auto& [what, answer] : cases) {
        SCOPED_TRACE(what);
        const DeviceId id = parseDeviceId(answer);
        EXPECT_EQ(id.manufacturer, "Zebra");
        EXPECT_EQ(id.model, "ZD420");
        // Matters for the last case: its DES pair lies beyond the 30 bytes counted, so it must not
        // be taken in.
        EXPECT_EQ(id.description, "");
        EXPECT_EQ(labelLanguageOf(id), LabelLanguage::zpl);
    }
    EXPECT_EQ(parseDeviceId(""), DeviceId{});
    // A length of 5 with nothing after it gives an empty id. The count 2 is needed because the
    // first byte is NUL: without it the view would be empty and repeat the check above.
    EXPECT_EQ(parseDeviceId(std::string_view("\x00\x05", 2)), DeviceId{});
}

}  // namespace
}  // namespace tav::labellang
