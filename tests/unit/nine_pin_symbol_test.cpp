// Symbols of the other symbologies than Code 39 in the 9-pin label's
// graphics: EAN and UPC bars from the standard's digit patterns, in whole dot
// columns with their quiet zones; QR Code modules in whole pins; and the run
// that checks a code by the symbology the labels ask for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "subsystems/barcode/code39_table.h"
#include "subsystems/barcode/label_run.h"
#include "subsystems/nine_pin_symbols/nine_pin_symbol.h"
#include "subsystems/nine_pin_symbols/symbol_run.h"
#include "subsystems/symbology/symbol_modules.h"
#include "subsystems/symbology/symbology_name.h"
#include "tests/support/expected_labels.h"

namespace tav {
namespace {

using symbology::Symbology;
using test::operator+;
using test::PrinterBytes;

// The standard's digit patterns, 1 = a dark module.
const char* const setA[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                            "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const setB[] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                            "0111001", "0000101", "0010001", "0001001", "0010111"};
const char* const firstDigitSets[] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                      "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

std::string setC(int digit) {
    std::string pattern = setA[digit];
    for (char& m : pattern) m = m == '1' ? '0' : '1';
    return pattern;
}

// The modules of an EAN-13, UPC-A (an EAN-13 with a leading 0) or EAN-8.
std::string eanModules(std::string digits) {
    if (digits.size() == 12) digits = "0" + digits;
    std::string modules = "101";
    const size_t half = digits.size() == 13 ? 6 : 4;
    const size_t from = digits.size() == 13 ? 1 : 0;
    const std::string sets = digits.size() == 13 ? firstDigitSets[digits[0] - '0'] : "AAAA";
    for (size_t i = 0; i < half; ++i) {
        const int d = digits[from + i] - '0';
        modules += sets[i] == 'A' ? setA[d] : setB[d];
    }
    modules += "01010";
    for (size_t i = 0; i < half; ++i) modules += setC(digits[from + half + i] - '0');
    return modules + "101";
}

// One strip's columns: `columns` a module, each dark run's last column blank.
PrinterBytes stripColumns(const std::string& modules, int columns, int left, int right) {
    PrinterBytes strip(static_cast<size_t>(left * columns), 0);
    for (size_t i = 0; i < modules.size(); ++i)
        for (int k = 0; k < columns; ++k) {
            const bool runEnds = i + 1 == modules.size() || modules[i + 1] == '0';
            strip.push_back(modules[i] == '1' && !(runEnds && k == columns - 1) ? 255 : 0);
        }
    strip.resize(strip.size() + static_cast<size_t>(right * columns), 0);
    return strip;
}

PrinterBytes ninePinLines(const symbology::EncodedSymbol& encoded, int size) {
    EXPECT_TRUE(encoded.encoded) << encoded.refusal;
    return encoded.encoded ? ninepin::ninePinSymbolLines(encoded.modules, size) : PrinterBytes{};
}

TEST(NinePinSymbol, EanAndUpcBarsAreTheStandardsModulesInWholeColumnsWithTheirQuietZones) {
    struct Case {
        Symbology symbology;
        const char* code;
        int left, right;  // quiet zones, in modules
    };
    const Case cases[] = {{Symbology::ean13, "4006381333931", 11, 7},
                          {Symbology::upca, "036000291452", 9, 9},
                          {Symbology::ean8, "96385074", 7, 7}};
    // The strips of the Code 39 bars of each size, so the bars are as tall.
    const int strips[] = {5, 5, 5, 7, 8};
    for (const Case& c : cases) {
        for (int size = 1; size <= 5; ++size) {
            SCOPED_TRACE(std::string(c.code) + " size " + std::to_string(size));
            const int columns = size + 1;
            const PrinterBytes row = stripColumns(eanModules(c.code), columns, c.left, c.right);
            const PrinterBytes strip = PrinterBytes{27, '*', 1, static_cast<uint8_t>(row.size() % 256),
                                                    static_cast<uint8_t>(row.size() / 256)} +
                                       row + PrinterBytes{13, 10};
            PrinterBytes expected{27, '3', 22};
            for (int i = 0; i < strips[size - 1]; ++i) expected = expected + strip;
            EXPECT_EQ(ninePinLines(symbology::encodeSymbol(c.code, c.symbology), size), expected);
        }
    }
}

TEST(NinePinSymbol, Code128HasItsQuietZonesAndModulesOfWholeColumns) {
    // A-17: start B, four characters, the check character, 11 modules each,
    // the stop's 13; ten modules of quiet zone each side.
    const int modules = 6 * 11 + 13 + 20;
    for (int size = 1; size <= 5; ++size) {
        SCOPED_TRACE("size " + std::to_string(size));
        const PrinterBytes lines = ninePinLines(symbology::encodeSymbol("A-17", Symbology::code128), size);
        const size_t columns = static_cast<size_t>(modules * (size + 1));
        ASSERT_GT(lines.size(), 8u);
        EXPECT_EQ(PrinterBytes(lines.begin(), lines.begin() + 8),
                  (PrinterBytes{27, '3', 22, 27, '*', 1, static_cast<uint8_t>(columns % 256),
                                static_cast<uint8_t>(columns / 256)}));
        // The start character's first bar: two modules, its last column blank.
        const auto at = lines.begin() + 8 + 10 * (size + 1);
        EXPECT_EQ(PrinterBytes(lines.begin() + 8, at), PrinterBytes(static_cast<size_t>(10 * (size + 1)), 0));
        EXPECT_EQ(PrinterBytes(at, at + 2 * (size + 1)),
                  PrinterBytes(static_cast<size_t>(2 * (size + 1) - 1), 255) + PrinterBytes{0});
    }
}

// Each digit of an EAN or UPC in draft text (12 columns a character, its
// ink on the first 9) under its seven modules, the outer ones in the quiet
// zones; blank bit-image columns move the head between them.
TEST(NinePinSymbol, EanAndUpcDigitsLieUnderTheirModules) {
    struct Case {
        Symbology symbology;
        const char* code;
        int left;                // quiet zone, in modules
        std::vector<int> under;  // the first module under each digit; -1 left of the symbol, 95 right of it
    };
    const Case cases[] = {
        {Symbology::ean13, "4006381333931", 11, {-1, 3, 10, 17, 24, 31, 38, 50, 57, 64, 71, 78, 85}},
        {Symbology::upca, "036000291452", 9, {-1, 10, 17, 24, 31, 38, 50, 57, 64, 71, 78, 95}},
        {Symbology::ean8, "96385074", 7, {3, 10, 17, 24, 36, 43, 50, 57}},
    };
    for (const Case& c : cases) {
        const symbology::EncodedSymbol encoded = symbology::encodeSymbol(c.code, c.symbology);
        ASSERT_TRUE(encoded.encoded);
        for (int size = 1; size <= 5; ++size) {
            SCOPED_TRACE(std::string(c.code) + " size " + std::to_string(size));
            const int columns = size + 1;
            const PrinterBytes line = ninepin::ninePinDigitsLine(encoded.modules, c.code, size);
            std::vector<int> starts;
            std::string digits;
            int at = 0;
            for (size_t i = 0; i < line.size();) {
                if (line[i] == 27) {
                    ASSERT_EQ(line[i + 1], '*');
                    ASSERT_EQ(line[i + 2], 1);
                    const int blank = line[i + 3] + 256 * line[i + 4];
                    EXPECT_EQ(PrinterBytes(line.begin() + static_cast<ptrdiff_t>(i) + 5,
                                           line.begin() + static_cast<ptrdiff_t>(i) + 5 + blank),
                              PrinterBytes(static_cast<size_t>(blank), 0));
                    at += blank;
                    i += 5 + static_cast<size_t>(blank);
                } else if (line[i] == 13) {
                    EXPECT_EQ(PrinterBytes(line.begin() + static_cast<ptrdiff_t>(i), line.end()),
                              (PrinterBytes{13, 10}));
                    break;
                } else {
                    starts.push_back(at);
                    digits += static_cast<char>(line[i++]);
                    at += 12;
                }
            }
            EXPECT_EQ(digits, c.code);
            ASSERT_EQ(starts.size(), c.under.size());
            const int symbolFrom = c.left * columns;
            for (size_t i = 0; i < starts.size(); ++i) {
                const int inkFrom = starts[i], inkTo = starts[i] + 8;
                if (c.under[i] < 0) {
                    EXPECT_GE(inkFrom, 0) << i;
                    EXPECT_LT(inkTo, symbolFrom) << i;
                } else {
                    const int from = symbolFrom + c.under[i] * columns;
                    EXPECT_GE(inkFrom, from) << i;
                    EXPECT_LT(inkTo, c.under[i] == 95 ? from + 9 * columns : from + 7 * columns) << i;
                }
            }
        }
    }
    // The other symbologies keep the code's own plain line.
    EXPECT_TRUE(
        ninepin::ninePinDigitsLine(symbology::encodeSymbol("A-17", Symbology::code128).modules, "A-17", 1).empty());
}

// A QR Code's rows of modules become pins down: the strips follow each
// other 24/216 inch apart (8 pins of 1/72), bit 7 the top pin.
TEST(NinePinSymbol, QrCodeModulesAreWholeColumnsAcrossAndPinsDown) {
    const symbology::EncodedSymbol encoded = symbology::encodeSymbol("A-17", Symbology::qr);
    ASSERT_TRUE(encoded.encoded);
    const int width = encoded.modules.width;  // 21 for version 1
    struct Case {
        int size, columns, pins;  // a module's, nearest square: 5 columns are 3 pins
    };
    for (const Case c : {Case{1, 2, 1}, Case{2, 3, 2}, Case{3, 4, 2}, Case{4, 5, 3}, Case{5, 6, 4}}) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        const PrinterBytes lines = ninepin::ninePinSymbolLines(encoded.modules, c.size);
        ASSERT_EQ(PrinterBytes(lines.begin(), lines.begin() + 3), (PrinterBytes{27, '3', 24}));
        const size_t across = static_cast<size_t>((width + 8) * c.columns);
        const size_t pinRows = static_cast<size_t>((width + 8) * c.pins);
        const size_t strips = (pinRows + 7) / 8;
        ASSERT_EQ(lines.size(), 3 + strips * (5 + across + 2));
        // The pins of every column, top to bottom.
        std::vector<std::vector<bool>> ink(strips * 8, std::vector<bool>(across));
        for (size_t s = 0; s < strips; ++s) {
            const auto strip = lines.begin() + 3 + static_cast<ptrdiff_t>(s * (across + 7));
            EXPECT_EQ(PrinterBytes(strip, strip + 5), (PrinterBytes{27, '*', 1, static_cast<uint8_t>(across % 256),
                                                                    static_cast<uint8_t>(across / 256)}));
            EXPECT_EQ(
                PrinterBytes(strip + 5 + static_cast<ptrdiff_t>(across), strip + 7 + static_cast<ptrdiff_t>(across)),
                (PrinterBytes{13, 10}));
            for (size_t x = 0; x < across; ++x)
                for (size_t pin = 0; pin < 8; ++pin)
                    ink[s * 8 + pin][x] = (strip[5 + static_cast<ptrdiff_t>(x)] >> (7 - pin)) & 1;
        }
        // Four modules of quiet zone all round; the finder patterns' top
        // row, seven dark modules at either side, each run's last column blank.
        const size_t top = static_cast<size_t>(4 * c.pins), left = static_cast<size_t>(4 * c.columns);
        for (size_t y = 0; y < ink.size(); ++y) {
            const bool inside = y >= top && y < pinRows - top;
            for (size_t x = 0; x < across; ++x) {
                if (ink[y][x]) {
                    ASSERT_TRUE(inside && x >= left && x < across - left) << "pin row " << y << ", column " << x;
                }
            }
        }
        const size_t finder = static_cast<size_t>(7 * c.columns);
        for (size_t y = top; y < top + static_cast<size_t>(c.pins); ++y) {
            for (size_t x = 0; x < finder; ++x) {
                EXPECT_EQ(ink[y][left + x], x + 1 < finder) << "pin row " << y << ", column " << x;
                EXPECT_EQ(ink[y][across - left - finder + x], x + 1 < finder) << "pin row " << y << ", column " << x;
            }
        }
        EXPECT_FALSE(ink[top + static_cast<size_t>(c.pins)][left + static_cast<size_t>(c.columns)]);  // inside the ring
    }
}

PlannedRun planned(std::string_view code, LabelSymbology symbology, bool withoutBarCodes = false) {
    static const Code39Table table = [] {
        Code39Table t;
        t.loadCode39Table();
        return t;
    }();
    return ninepin::planSymbologyRun(code, "SOAP", 2, 3, withoutBarCodes, symbology, table);
}

TEST(SymbologyRun, AutoAndCode39AreTheCode39LabelByteForByte) {
    for (LabelSymbology symbology : {LabelSymbology::automatic, LabelSymbology::code39}) {
        const PlannedRun run = planned("4006381333931", symbology);
        ASSERT_FALSE(run.refused());
        EXPECT_EQ(labelRunBytes(run.run).label, test::barCodedLabel("SOAP", "*4006381333931*", "4006381333931", 3));
        EXPECT_EQ(planned("A@B", symbology).illegalCharacter, '@');
    }
}

TEST(SymbologyRun, ACodeIsCheckedByTheSymbologyAskedFor) {
    struct Case {
        LabelSymbology symbology;
        const char* code;     // code page 437
        const char* refusal;  // empty: accepted
    };
    const Case cases[] = {
        {LabelSymbology::ean13, "4006381333931", ""},
        {LabelSymbology::ean13, "4006381333932",
         "\"4006381333932\" is not an EAN-13 code: its check digit is 2, the digits before it ask for 1"},
        {LabelSymbology::ean13, "400638133393",
         "EAN-13 holds 13 digits, its check digit the last; \"400638133393\" has 12"},
        {LabelSymbology::upca, "036000291452", ""},
        {LabelSymbology::upca, "4006381333931",
         "UPC-A holds 12 digits, its check digit the last; \"4006381333931\" has 13"},
        {LabelSymbology::ean8, "96385074", ""},
        {LabelSymbology::ean8, "9638507A", "EAN-8 holds digits only; \"9638507A\" has 'A'"},
        {LabelSymbology::code128, "A-17 @#", ""},
        {LabelSymbology::code128, "CAF\x90",
         "Code 128 holds the ASCII characters from space to ~; \"CAF\\xc3\\x89\" has a character outside ASCII"},
        {LabelSymbology::qr, "A@B {CAF\x90}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const PlannedRun run = planned(c.code, c.symbology);
        EXPECT_FALSE(run.illegalCharacter);  // Code 39's characters are not asked for
        EXPECT_EQ(run.refusal, c.refusal);
        if (run.refused()) continue;
        // The label as the Code 39 one is, with the symbol in place of the
        // bars, and for EAN and UPC the digits under their bars in place of
        // the plain code.
        const std::string code = c.code;
        const PrinterBytes label = labelRunBytes(run.run).label;
        const PrinterBytes head{27, '3', 28, 'S', 'O', 'A', 'P', 13, 10};
        const bool digitsUnder = c.symbology == LabelSymbology::ean13 || c.symbology == LabelSymbology::upca ||
                                 c.symbology == LabelSymbology::ean8;
        const PrinterBytes plain =
            digitsUnder ? ninepin::ninePinDigitsLine(
                              symbology::encodeSymbol(code, *symbology::fixedSymbology(c.symbology)).modules, code, 3)
                        : PrinterBytes(code.begin(), code.end()) + PrinterBytes{13, 10};
        const PrinterBytes tail = PrinterBytes{27, '3', 4, ' ', 13, 10, 27, '3', 74} + plain;
        ASSERT_GT(label.size(), head.size() + tail.size());
        EXPECT_EQ(PrinterBytes(label.begin(), label.begin() + static_cast<ptrdiff_t>(head.size())), head);
        EXPECT_EQ(PrinterBytes(label.end() - static_cast<ptrdiff_t>(tail.size()), label.end()), tail);
        EXPECT_EQ(labelRunBytes(run.run).closing, test::spacingSixth);
    }
    // Labels without bar codes are not checked.
    EXPECT_FALSE(planned("4006381333932", LabelSymbology::ean13, true).refused());
}

}  // namespace
}  // namespace tav
