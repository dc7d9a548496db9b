// What a run shows while it waits or takes long: the box of a printer that
// another run holds (Escape gives up), the progress line of a long run
// (Escape stops it after the current label), and nothing for a quick run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "tests/support/key_script.h"
#include "tests/support/session_fixture.h"

namespace tav {
namespace {

using Bytes = std::vector<uint8_t>;

class PrintRunScreens : public test::SessionOnHeadless {
protected:
    void SetUp() override {
        SessionOnHeadless::SetUp();
        session.code39.loadCode39Table();
        session.request.productCode = "123";
        session.request.textLine = "";
        session.options.barCodeSize = 1;
    }
    // The steps from printLabelRun until the run hands over to the entry step.
    void print(int count) {
        session.request.labelCount = static_cast<int16_t>(count);
        Step step{printLabelRun, stepPrintLabelRun};
        while (step.run != &returnToEntry) step = step.run(session);
    }
    std::string row(const TextScreen& screen, int r) { return screen.text(r, 2, 78); }
    HeadlessPrinter& printer() { return platform.printerDevice; }

    static constexpr size_t labelSize = 584;  // 123, empty text line, size 1
    const std::string blank = std::string(78, ' ');
};

TEST_F(PrintRunScreens, ABusyPrinterShowsTheWaitUntilTheOtherRunEnds) {
    printer().busyAnswers = 3;
    std::vector<TextScreen> whileBusy;
    printer().whileBusy = [&] { whileBusy.push_back(platform.screenDevice); };
    const double before = platform.clockDevice.nowMs();
    print(2);
    ASSERT_EQ(whileBusy.size(), 3u);
    const TextScreen& shown = whileBusy.back();
    EXPECT_EQ(shown.text(16, 12, 56), "\xB3  PRINTER BUSY -- WAITING FOR ANOTHER RUN  (Esc)-Stop \xB3");
    EXPECT_EQ(shown.text(15, 12, 56), "\xDA" + std::string(54, '\xC4') + "\xBF");
    EXPECT_EQ(shown.cell(16, 20).attribute, test::normalAttr);
    EXPECT_NE(row(shown, 19).find("LPT1.PRN is printing another run; this run starts when it ends"), std::string::npos);
    EXPECT_GE(platform.clockDevice.nowMs() - before, 2 * 200.0);  // asked again every fifth of a second
    for (int r : {15, 16, 17, 19}) EXPECT_EQ(row(platform.screenDevice, r), blank) << r;
    EXPECT_EQ(printer().delivered.size(), 2 * labelSize + 2);
    EXPECT_EQ(printer().runsEnded, 1);
}

TEST_F(PrintRunScreens, EscapeGivesUpTheWaitWithoutPrintingAndKeepsOtherKeys) {
    printer().busyAnswers = 1000;
    int answers = 0;
    printer().whileBusy = [&] {
        if (++answers == 2) {
            test::typeKeys(platform.keyboardDevice, "7<Esc>");
        }
    };
    print(2);
    EXPECT_EQ(answers, 2);
    EXPECT_TRUE(printer().delivered.empty());
    EXPECT_TRUE(printer().jobTitles.empty());
    EXPECT_FALSE(session.run.active);
    for (int r : {15, 16, 17, 19}) EXPECT_EQ(row(platform.screenDevice, r), blank) << r;
    EXPECT_TRUE(session.kit.pollKey().isCharacter('7'));  // for the entry that follows
}

TEST_F(PrintRunScreens, ALongRunShowsWhichLabelIsPrintingAndAQuickOneNothing) {
    printer().msPerLabel = 50;
    std::vector<std::string> progress;
    printer().afterLabel = [&] { progress.push_back(row(platform.screenDevice, 23)); };
    print(40);
    ASSERT_EQ(progress.size(), 40u);
    // progress[k - 1]: the line while label k is printing. From half a
    // second on (after label 10) it names the label that is printing, looked
    // at again every tenth of a second (every second label).
    for (int label = 1; label <= 10; ++label) EXPECT_EQ(progress[label - 1], blank) << label;
    const std::string text = "label 11 of 40  --  [Escape] stops the run after this label";
    EXPECT_EQ(progress[11 - 1], std::string((78 - text.size()) / 2, ' ') + text +
                                    std::string(78 - text.size() - (78 - text.size()) / 2, ' '));
    EXPECT_NE(progress[14 - 1].find("label 13 of 40"), std::string::npos) << progress[13];
    // The last label is named at once, and without the offer: Escape could not stop anything.
    const std::string last = "label 40 of 40";
    EXPECT_EQ(progress[40 - 1], std::string((78 - last.size()) / 2, ' ') + last +
                                    std::string(78 - last.size() - (78 - last.size()) / 2, ' '));
    EXPECT_EQ(row(platform.screenDevice, 23), blank);  // gone with the run
    EXPECT_EQ(printer().delivered.size(), 40 * labelSize + 2);

    printer().msPerLabel = 0;
    progress.clear();
    print(999);
    for (const std::string& line : progress) ASSERT_EQ(line, blank);
}

TEST_F(PrintRunScreens, APrinterSlowToBeTakenOrToTakeTheFirstLabelShowsTheLineMeanwhile) {
    const std::string text = "label 1 of 5  --  [Escape] stops the run after this label";
    const std::string shown =
        std::string((78 - text.size()) / 2, ' ') + text + std::string(78 - text.size() - (78 - text.size()) / 2, ' ');
    struct Case {
        double msTaking, msFirstLabel;
        std::string taken, firstDelivered;  // row 23 once the printer is taken, and after label 1
    };
    const Case cases[] = {
        {2000, 0, shown, shown},
        {0, 2000, blank, shown},
        {300, 0, blank, blank},  // quick: nothing
        {0, 300, blank, blank},
    };
    for (const Case& c : cases) {
        printer().msTaking = c.msTaking;
        printer().msFirstLabel = c.msFirstLabel;
        std::string taken, firstDelivered;
        printer().labelCheck = [&](const std::vector<PrinterLabel>&) {
            taken = row(platform.screenDevice, 23);
            return std::vector<std::string>{};
        };
        printer().afterLabel = [&] {
            if (firstDelivered.empty()) firstDelivered = row(platform.screenDevice, 23);
        };
        print(5);
        EXPECT_EQ(taken, c.taken) << c.msTaking << " " << c.msFirstLabel;
        EXPECT_EQ(firstDelivered, c.firstDelivered) << c.msTaking << " " << c.msFirstLabel;
        EXPECT_EQ(row(platform.screenDevice, 23), blank);  // gone with the run
    }
}

TEST_F(PrintRunScreens, EscapeStopsALongRunAfterTheCurrentLabelAndTheRunEndsAsEver) {
    printer().msPerLabel = 50;
    test::typeKeys(platform.keyboardDevice, "X<Esc>");
    print(999);
    // The keys are looked at from half a second on: after the tenth label.
    Bytes expected;
    const Bytes& all = printer().delivered;
    ASSERT_EQ(all.size(), 10 * labelSize + 2);
    const Bytes label(all.begin(), all.begin() + labelSize);
    for (int i = 0; i < 10; ++i) expected.insert(expected.end(), label.begin(), label.end());
    expected.insert(expected.end(), {27, 50});
    EXPECT_EQ(all, expected);
    EXPECT_EQ(printer().runsEnded, 1);
    EXPECT_FALSE(session.run.active);
    EXPECT_TRUE(session.kit.pollKey().isCharacter('X'));

    // Without bar codes the same, with no closing command.
    session.options.withoutBarCodes = true;
    session.request.productCode = "123";
    printer().delivered.clear();
    test::typeKeys(platform.keyboardDevice, "<Esc>");
    print(999);
    EXPECT_EQ(std::count(printer().delivered.begin(), printer().delivered.end(), '\n'), 10 * 6);
}

TEST_F(PrintRunScreens, AnEscapeTypedDuringTheLastLabelIsTakenByTheRun) {
    printer().msPerLabel = 50;
    std::string lastLine;
    printer().afterLabel = [&] {
        if (printer().labelsFinished != 20) return;
        lastLine = row(platform.screenDevice, 23);  // the line while label 20 printed
        test::typeKeys(platform.keyboardDevice, "X<Esc>");
    };
    print(20);
    EXPECT_NE(lastLine.find("label 20 of 20"), std::string::npos) << lastLine;
    EXPECT_EQ(lastLine.find("Escape"), std::string::npos) << lastLine;
    EXPECT_EQ(printer().delivered.size(), 20 * labelSize + 2);  // the whole run
    EXPECT_TRUE(session.kit.pollKey().isCharacter('X'));        // other keys stay for the entry
    EXPECT_TRUE(session.kit.pollKey().isNone());                // the Escape does not
}

}  // namespace
}  // namespace tav
