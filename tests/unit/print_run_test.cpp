// Whole print runs through the headless printer: framing, the label groups,
// text-only labels and a refused code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "subsystems/barcode/bar_code_geometry.h"
#include "subsystems/barcode/bar_code_render.h"

namespace tav {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes times(int n, const Bytes& b) {
    Bytes out;
    for (int i = 0; i < n; ++i) out = out + b;
    return out;
}

class PrintRun : public ::testing::Test {
protected:
    PrintRun() {
        session.code39.loadCode39Table();
        session.kit.useNormalColors();  // as every screen that leads here leaves the pen
    }

    void request(std::string code, std::string text, int count, int size = 1, bool withoutBarCodes = false) {
        session.request.productCode = std::move(code);
        session.request.textLine = std::move(text);
        session.request.labelCount = static_cast<int16_t>(count);
        session.options.barCodeSize = size;
        session.options.withoutBarCodes = withoutBarCodes;
    }

    // The steps from printLabelRun until the run hands over to the entry step.
    void print() {
        Step step{printLabelRun, stepPrintLabelRun};
        while (step.run != &returnToEntry) step = step.run(session);
    }

    Bytes printed() const { return platform.printerDevice.delivered; }

    // One bar-coded label, with the strip made by the renderer (checked on its own).
    Bytes label(std::string_view text, std::string_view framed, std::string_view human, int size) {
        Code39Table& t = session.code39;
        std::string pattern;
        for (char c : framed) pattern += t.patternFor(static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c));
        const BarCodeGeometry g = geometryForSize(size);
        const Bytes strip = barCodeStrip(pattern, g, measureBarCode(pattern, g));
        return Bytes{27, 51, 28} + bytes(text) + Bytes{13, 10} + Bytes{27, 51, 22} + times(g.barLines, strip) +
               Bytes{27, 51, 4, 32, 13, 10} + Bytes{27, 51, 74} + bytes(human) + Bytes{13, 10};
    }

    HeadlessPlatform platform;
    Session session{platform};
};

TEST_F(PrintRun, OneTwoThreeWithEmptyTextAtSizeOneIs586Bytes) {
    request("123", "", 1);
    print();
    // Column bytes of *123* at size 1: narrow bar 1, wide bar 3, narrow space 2, wide space 4.
    Bytes columns;
    for (const char* element : {"0100101000", "1001000010", "0011000010", "1011000000", "0100101000"}) {
        for (int i = 0; i < 10; ++i) {
            const bool bar = i % 2 == 0, wide = element[i] == '1';
            const int width = bar ? (wide ? 3 : 1) : (wide ? 4 : 2);
            columns.insert(columns.end(), static_cast<size_t>(width), bar ? 255 : 0);
        }
    }
    ASSERT_EQ(columns.size(), 105u);
    const Bytes strip = Bytes{27, 42, 1, 105, 0} + columns + Bytes{13, 10};
    const Bytes expected = Bytes{27, 51, 28, 32, 32, 13, 10} + Bytes{27, 51, 22} + times(5, strip) +
                           Bytes{27, 51, 4, 32, 13, 10} + Bytes{27, 51, 74, 49, 50, 51, 13, 10} + Bytes{27, 50};
    EXPECT_EQ(expected.size(), 586u);
    EXPECT_EQ(printed(), (expected));
    EXPECT_EQ(platform.printerDevice.pending.size(), 0u);
    EXPECT_FALSE(session.run.active);
}

TEST_F(PrintRun, ThreeLabelsRepeatTheGroupAndEndWithOneSpacingCommand) {
    request("AB-7", "1.95", 3, 4);
    print();
    EXPECT_EQ(printed(), (times(3, label("1.95", "*AB-7*", "AB-7", 4)) + Bytes{27, 50}));
    EXPECT_GE(platform.printerDevice.labelsFinished, 3);  // every label delivered on its own
}

TEST_F(PrintRun, IsOnePrinterSessionThatDeliversEveryLabelBeforeTheNextBegins) {
    request("9", "X", 4);
    print();
    const size_t one = label("X", "*9*", "9", 1).size();
    EXPECT_EQ(platform.printerDevice.labelsFinished, 4);
    EXPECT_EQ(platform.printerDevice.runsEnded, 1);  // with the closing command
    EXPECT_EQ(platform.printerDevice.jobTitles, std::vector<std::string>{"tavomire 9"});
    EXPECT_FALSE(platform.printerDevice.taken);
    EXPECT_EQ(printed().size(), 4 * one + 2);
}

struct FramingCase {
    const char* name;
    const char* code;
    const char* framed;
};

class Framing : public PrintRun, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(Framing, FramesOnlyWhereTheStarIsMissingAndPrintsTheCodeAsEntered) {
    const FramingCase& c = GetParam();
    request(c.code, "T", 1, 2);
    print();
    EXPECT_EQ(session.request.productCode, c.framed);
    EXPECT_EQ(session.run.humanReadableLine, c.code);
    EXPECT_EQ(printed(), (label("T", c.framed, c.code, 2) + Bytes{27, 50}));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Framing,
    ::testing::Values(FramingCase{"Plain", "123", "*123*"}, FramingCase{"OwnStars", "*123*", "*123*"},
                      FramingCase{"TrailingStarOnly", "123*", "*123*"}, FramingCase{"LeadingStarOnly", "*123", "*123*"},
                      FramingCase{"SingleStar", "*", "*"}, FramingCase{"LowerCase", "ab c", "*ab c*"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintRun, SingleStarIsAOneCharacterSymbol) {
    request("*", "", 1);
    print();
    EXPECT_EQ(session.run.rowColumns, 21);
}

TEST_F(PrintRun, LeadingSpacesOfTheTextLineAreKept) {
    request("1", "   Soap   1.95", 1);
    print();
    const Bytes out = printed();
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 19), (Bytes{27, 51, 28} + bytes("   Soap   1.95") + Bytes{13, 10}));
}

TEST_F(PrintRun, LabelsWithoutBarCodesAreSixLinesAndAreNotChecked) {
    request("a#b{", "", 2, 1, true);
    print();
    const Bytes one = bytes("  \r\n \r\n \r\na#b{\r\n \r\n \r\n");
    EXPECT_EQ(printed(), (Bytes{27, 50} + times(2, one)));
    EXPECT_EQ(session.request.productCode, "*a#b{*");
    EXPECT_EQ(session.run.barPattern, "");
}

TEST_F(PrintRun, AnIllegalCharacterPrintsNothingAndWaitsForOneKey) {
    platform.keys.push(KeyEvent::extended(scan::down));
    platform.keys.push(KeyEvent::character('x'));
    request("12#4", "text", 5);
    Step step = printLabelRun(session);
    EXPECT_EQ(step.run, &returnToEntry);
    EXPECT_TRUE(printed().empty());
    EXPECT_TRUE(platform.printerDevice.pending.empty());
    EXPECT_EQ(platform.keys.pending(), 1u);  // the extended key was the one key
    const TextScreen& s = platform.screen_;
    EXPECT_EQ(s.text(19, 10, 58), "ILLEGAL CHARACTER: { # } IN PRODUCT CODE! -- PRESS ANY KEY");
    const ColorScheme& c = session.kit.colors;
    const uint8_t blinking = attributeFor(c.normalForeground + c.blinkOffset, c.normalBackground);
    for (int col = 10; col <= 67; ++col) EXPECT_EQ(s.cell(19, col).attribute, blinking) << col;
    EXPECT_EQ(session.kit.pen.foreground, c.normalForeground);
    EXPECT_FALSE(platform.sound.tones.empty());
}

TEST_F(PrintRun, ARunAfterARefusedCodeBuildsItsPatternAfresh) {
    platform.keys.push(KeyEvent::character(' '));
    request("*A@B*", "", 1);
    print();
    request("B", "", 1);
    print();
    EXPECT_EQ(printed(), (label("  ", "*B*", "B", 1) + Bytes{27, 50}));
}

TEST_F(PrintRun, ReturnToEntryClearsTheWorkAreaAndEntersTheFlowOfTheMenuChoice) {
    session.kit.printAt(19, 10, "ILLEGAL CHARACTER");
    session.menuChoice = 1;
    EXPECT_EQ(returnToEntry(session).run, &runKeyboardEntry);
    EXPECT_EQ(platform.screen_.text(19, 2, 78), std::string(78, ' '));
    EXPECT_EQ(platform.screen_.cell(19, 10).attribute,
              attributeFor(session.kit.pen.foreground, session.kit.colors.normalBackground));
    session.menuChoice = 2;
    EXPECT_EQ(returnToEntry(session).run, &openDatabaseAndEnterCode);
}

}  // namespace
}  // namespace tav
