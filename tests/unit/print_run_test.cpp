// Whole print runs through the headless printer: framing, the label groups,
// text-only labels and a refused code. The expected bytes are built from the
// Code 39 standard and the published element widths (tests/support).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "tests/support/expected_labels.h"
#include "tests/support/key_script.h"
#include "tests/support/session_fixture.h"

namespace tav {
namespace {

using Bytes = test::PrinterBytes;
using test::barCodedLabel;
using test::operator+;
using test::spacingSixth;
using test::times;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// On the program's normal pen, as every screen that leads here leaves it.
class PrintRun : public test::SessionOnHeadless {
protected:
    // GoogleTest builds a new fixture for each test, so the table is loaded afresh before any run.
    PrintRun() { session.code39.loadCode39Table(); }

    // Sets all five values on each call, so a second request in the same test does not inherit the
    // size or the mode of the first.
    void request(std::string code, std::string text, int count, int size = 1, bool withoutBarCodes = false) {
        session.request.productCode = std::move(code);
        session.request.textLine = std::move(text);
        session.request.labelCount = static_cast<int16_t>(count);
        session.options.barCodeSize = size;
        session.options.withoutBarCodes = withoutBarCodes;
    }

    // The steps from printLabelRun until the run hands over to the entry step.
    void print() {
        // Each step returns the next one. The loop stops on seeing returnToEntry without running
        // it, so session.run and the screen can still be examined as the run left them.
        Step step{printLabelRun, stepPrintLabelRun};
        while (step.run != &returnToEntry) step = step.run(session);
    }

    // Accumulates over all runs of a test, so a test with two runs sees the bytes of both.
    Bytes printed() const { return platform.printerDevice.delivered; }
};

// The sum is 7 bytes for the text line, 3 for the strip spacing, 5 strips of 5 + 105 + 2 = 112
// bytes, 6 for the short feed, 8 for the readable code and 2 for the closing ESC 2. An empty text
// line prints as two spaces.
TEST_F(PrintRun, OneTwoThreeWithEmptyTextAtSizeOneIs586Bytes) {
    request("123", "", 1);
    print();
    const Bytes columns = test::barCodeColumns("*123*", 1);
    // Five characters, stars included, of 21 columns each; the strip header below relies on this
    // count.
    ASSERT_EQ(columns.size(), 105u);
    const Bytes strip = Bytes{27, 42, 1, 105, 0} + columns + Bytes{13, 10};
    const Bytes expected = Bytes{27, 51, 28, 32, 32, 13, 10} + Bytes{27, 51, 22} + times(5, strip) +
                           Bytes{27, 51, 4, 32, 13, 10} + Bytes{27, 51, 74, 49, 50, 51, 13, 10} + Bytes{27, 50};
    ASSERT_EQ(expected.size(), 586u);
    EXPECT_EQ(printed(), expected);
    EXPECT_EQ(platform.printerDevice.pending.size(), 0u);
    EXPECT_FALSE(session.run.active);
    // The label builder the other runs are checked with gives the same bytes.
    EXPECT_EQ(barCodedLabel("  ", "*123*", "123", 1) + spacingSixth, expected);
}

// ESC 2 comes once, after the last label, and not between labels.
TEST_F(PrintRun, ThreeLabelsRepeatTheGroupAndEndWithOneSpacingCommand) {
    request("AB-7", "1.95", 3, 4);
    print();
    EXPECT_EQ(printed(), (times(3, barCodedLabel("1.95", "*AB-7*", "AB-7", 4)) + spacingSixth));
    EXPECT_GE(platform.printerDevice.labelsFinished, 3);  // every label delivered on its own
}

TEST_F(PrintRun, IsOnePrinterSessionThatDeliversEveryLabelBeforeTheNextBegins) {
    request("9", "X", 4);
    print();
    const size_t one = barCodedLabel("X", "*9*", "9", 1).size();
    EXPECT_EQ(platform.printerDevice.labelsFinished, 4);
    EXPECT_EQ(platform.printerDevice.runsEnded, 1);  // with the closing command
    EXPECT_EQ(platform.printerDevice.jobTitles, std::vector<std::string>{"tavomire 9"});
    EXPECT_FALSE(platform.printerDevice.taken);
    // The 2 is the closing ESC 2, which belongs to the run and not to a label.
    EXPECT_EQ(printed().size(), 4 * one + 2);
}

struct FramingCase {
    const char* name;
    const char* code;
    const char* framed;
};

// PrintRun is already a GoogleTest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Framing : public PrintRun, public ::testing::WithParamInterface<FramingCase> {};

// The framed code goes into the bars while the readable line keeps what was entered: "123*" is
// encoded as "*123*" but printed below as "123*". A lone star counts as both ends and stays
// single.
TEST_P(Framing, FramesOnlyWhereTheStarIsMissingAndPrintsTheCodeAsEntered) {
    const FramingCase& c = GetParam();
    request(c.code, "T", 1, 2);
    print();
    EXPECT_EQ(session.run.labels.framedCode, c.framed);
    EXPECT_EQ(session.run.labels.humanReadableLine, c.code);
    EXPECT_EQ(printed(), (barCodedLabel("T", c.framed, c.code, 2) + spacingSixth));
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
    EXPECT_EQ(session.run.labels.rowColumns, 21);
}

TEST_F(PrintRun, LeadingSpacesOfTheTextLineAreKept) {
    request("1", "   Soap   1.95", 1);
    print();
    const Bytes out = printed();
    // 3 bytes of spacing command, 14 characters and CR LF make the 19 bytes compared.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 19), (Bytes{27, 51, 28} + bytes("   Soap   1.95") + Bytes{13, 10}));
}

// The sixth-inch spacing comes first here and nothing closes the run. The code is still framed,
// but no bar pattern is built, so the "#" that is refused in a bar code prints as it is.
TEST_F(PrintRun, LabelsWithoutBarCodesAreSixLinesAndAreNotChecked) {
    request("a#b{", "", 2, 1, true);
    print();
    const Bytes one = bytes("  \r\n \r\n \r\na#b{\r\n \r\n \r\n");
    EXPECT_EQ(printed(), (spacingSixth + times(2, one)));
    EXPECT_EQ(session.run.labels.framedCode, "*a#b{*");
    EXPECT_EQ(session.run.labels.barPattern, "");
}

TEST_F(PrintRun, AnIllegalCharacterPrintsNothingAndWaitsForOneKey) {
    test::typeKeys(platform.keyboardDevice, "<Down>x");
    request("12#4", "text", 5);
    // Calls the step directly instead of print(), to see which step it returns.
    Step step = printLabelRun(session);
    EXPECT_EQ(step.run, &returnToEntry);
    EXPECT_TRUE(printed().empty());
    EXPECT_TRUE(platform.printerDevice.pending.empty());
    EXPECT_EQ(platform.keyboardDevice.pending(), 1u);  // the extended key was the one key
    const TextScreen& s = platform.screenDevice;
    EXPECT_EQ(s.text(19, 10, 58), "ILLEGAL CHARACTER: { # } IN PRODUCT CODE! -- PRESS ANY KEY");
    // The message is 58 characters long from column 10, so it ends at column 67.
    for (int col = 10; col <= 67; ++col) EXPECT_EQ(s.cell(19, col).attribute, test::blinkingAttr) << col;
    EXPECT_EQ(session.kit.currentAttribute(), test::normalAttr);
    EXPECT_FALSE(platform.speakerDevice.tones.empty());
}

TEST_F(PrintRun, ARunAfterARefusedCodeBuildsItsPatternAfresh) {
    // The refused code waits for a key, so one must be queued before the first run.
    test::typeKeys(platform.keyboardDevice, " ");
    // "*" and "A" come before the illegal "@", so a pattern may be begun when the code is refused;
    // none of it may show up in the label for "B".
    request("*A@B*", "", 1);
    print();
    request("B", "", 1);
    print();
    EXPECT_EQ(printed(), (barCodedLabel("  ", "*B*", "B", 1) + spacingSixth));
}

TEST_F(PrintRun, ReturnToEntryClearsTheWorkAreaAndEntersTheFlowOfTheMenuChoice) {
    // Leaves the highlight pen on and a message on row 19, so that the checks below show both
    // being undone.
    session.kit.useHighlightColors();
    session.kit.printAt(19, 10, "ILLEGAL CHARACTER");
    session.menuChoice = MenuChoice::keyboardFlow;
    EXPECT_EQ(returnToEntry(session).run, &runKeyboardEntry);
    EXPECT_EQ(platform.screenDevice.text(19, 2, 78), std::string(78, ' '));
    EXPECT_EQ(platform.screenDevice.cell(19, 10).attribute, test::normalAttr);
    session.menuChoice = MenuChoice::databaseFlow;
    EXPECT_EQ(returnToEntry(session).run, &openDatabaseAndEnterCode);
}

}  // namespace
}  // namespace tav
