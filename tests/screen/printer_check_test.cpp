// A printer that fails during a run: the Retry/Abort box, what each key
// does, and where the run goes on.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "screens/printing/printer_check.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "tests/support/expected_labels.h"
#include "tests/support/key_script.h"
#include "tests/support/program_harness.h"
#include "tests/support/screen_attributes.h"

namespace tav {
namespace {

using Bytes = test::PrinterBytes;
using test::operator+;
using test::spacingSixth;
using test::times;

// The range is half open, from included and to excluded, so neighbouring slices join without a
// gap. Both offsets must lie within b, with from not above to; nothing checks them.
Bytes slice(const Bytes& b, size_t from, size_t to) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

// What a printer that never fails receives for a run of a code without stars
// of its own, with an empty text line, at size 1.
Bytes uninterrupted(const std::string& code, int count, bool withoutBarCodes = false) {
    // The two-byte spacing command opens a run of text alone but closes a run with bar codes.
    // Either way the run is count labels plus 2 bytes, which is why the tests get a label's length
    // as (size - 2) / count.
    if (withoutBarCodes) {
        const std::string lines = "  \r\n \r\n \r\n" + code + "\r\n \r\n \r\n";
        return spacingSixth + times(count, Bytes(lines.begin(), lines.end()));
    }
    return times(count, test::barCodedLabel("  ", "*" + code + "*", code, 1)) + spacingSixth;
}

// Runs the print steps on a headless platform without the main loop. A test describes the run with
// request(), arms a fault at a byte offset, scripts the keys with answerWith() and calls print();
// printed() then shows both the bytes sent before the fault and those sent after the retry.
class PrinterCheck : public ::testing::Test {
protected:
    PrinterCheck() {
        session.code39.loadCode39Table();
        // Keys are handed out only when the program waits for one, so that
        // they arrive after the box has flushed the keyboard.
        platform.keyboardDevice.idleHandler = [this](std::unique_lock<std::mutex>&) {
            // A program that waits for more keys than the test scripted ends with an exception
            // here, not in a hang.
            if (answers.empty()) throw HeadlessKeysExhausted{};
            // Counted before onWait is called, so a hook sees waits == 1 at the first wait. The
            // hook in turn runs before the key is pushed, so it sees the screen and the run as
            // they stand while the box is still up.
            ++waits;
            if (onWait) onWait();
            platform.keyboardDevice.pushUnlocked(answers.front());
            answers.pop_front();
        };
    }

    // Sets every option these runs depend on, bar codes included, so a test can call it again
    // before each further run without inheriting the choice of the last one.
    void request(std::string code, int count, bool withoutBarCodes = false) {
        session.request.productCode = std::move(code);
        session.request.textLine = "";
        session.request.labelCount = static_cast<int16_t>(count);
        session.options.barCodeSize = 1;
        session.options.withoutBarCodes = withoutBarCodes;
    }

    // Runs the steps as the main loop does, failures through the error trap,
    // until the entry step follows the run.
    void print() {
        // Starts with the step that prints and follows whatever step each one returns. The entry
        // step is only compared against, not run, since it would wait for keys of its own.
        Step step{printLabelRun, stepPrintLabelRun};
        for (;;) {
            try {
                while (step.run != &returnToEntry) {
                    // Noted before the step runs: if it throws, the catch block takes the number
                    // of the failing step from here.
                    session.runningStep = step.number;
                    step = step.run(session);
                }
                return;
            } catch (ProgramError& failure) {
                // The trap gets the failure with its step number filled in and answers with the
                // step to go on with, which the outer loop then runs. Only ProgramError is caught,
                // so a headless restart or exit passes through to the test.
                failure.stepNumber = session.runningStep;
                step = errorTrap(session, failure);
            }
        }
    }

    // The keys handed out one at a time, one at every wait for a key.
    void answerWith(std::string_view script) {
        // Replaces any keys left from an earlier script; it does not add to them.
        const std::vector<KeyEvent> keys = test::keyScript(script);
        answers.assign(keys.begin(), keys.end());
    }

    // Everything delivered since the platform was made, over all runs of the test, unless the test
    // clears it. Later faults therefore have to be armed relative to its present size.
    const Bytes& printed() const { return platform.printerDevice.delivered; }

    // Has to be declared before session, which is constructed from it.
    HeadlessPlatform platform;
    Session session{platform};
    std::deque<KeyEvent> answers;
    std::function<void()> onWait;
    int waits = 0;
};

TEST_F(PrinterCheck, FailureInTheThirdOfFiveLabelsThenRetryPrintsThreeToFive) {
    request("123", 5);
    const Bytes reference = uninterrupted("123", 5);
    const size_t label = (reference.size() - 2) / 5;
    // Pins the label length that other tests here write as a plain 584: five labels and the
    // closing command make 2922 bytes, and (2922 - 2) / 5 = 584.
    ASSERT_EQ(label, 584u);
    // Byte 1268 lies 100 bytes into label 3. Retry begins that label again from its first byte, at
    // 1168 of the reference, so its first 100 bytes appear twice in the output.
    platform.printerDevice.armFault(2 * label + 100, err::outOfPaper);
    int labelAtCheck = 0;
    onWait = [&] { labelAtCheck = session.run.currentLabel; };
    answerWith("r");
    print();
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(labelAtCheck, 3);
    EXPECT_EQ(printed(), (slice(reference, 0, 2 * label + 100) + slice(reference, 2 * label, reference.size())));
}

TEST_F(PrinterCheck, RetryResumesAtTheFirstLabelThePrinterHadNotWhollyTaken) {
    // The fault comes in label 4 while labels 2 and 3 still wait in the
    // printer's queue: only label 1 is printed, and Retry starts at label 2.
    request("AB", 5);
    const Bytes reference = uninterrupted("AB", 5);
    const size_t label = (reference.size() - 2) / 5;
    platform.printerDevice.armFault(3 * label + 10, err::deviceIoError);
    platform.printerDevice.queuedAtFault = 2;
    int labelAtCheck = 0;
    onWait = [&] {
        labelAtCheck = session.run.currentLabel;
        // The queue counts as empty again before the key arrives. The label number is read first,
        // while the check still stands.
        platform.printerDevice.queuedAtFault = 0;
    };
    answers = {KeyEvent::character('R')};
    print();
    EXPECT_EQ(labelAtCheck, 2);
    // Labels 2 and 3 went out before the fault and go out again after it, because the run trusts
    // only what the printer has finished, not what was sent.
    EXPECT_EQ(printed(), (slice(reference, 0, 3 * label + 10) + slice(reference, label, reference.size())));
}

TEST_F(PrinterCheck, ThePrinterMayFailAgainAfterRetry) {
    request("AB", 3);
    const Bytes reference = uninterrupted("AB", 3);
    const size_t label = (reference.size() - 2) / 3;
    platform.printerDevice.armFault(label + 10, err::deviceIoError);
    onWait = [&] {
        // The offset counts all bytes delivered, not those since the retry. Retry starts label 2
        // again at label + 10, so this fault comes 20 bytes into the second attempt. Only the
        // first wait arms it; otherwise the run would not get past the second.
        if (waits == 1) platform.printerDevice.armFault(label + 10 + 20, err::deviceFault);
    };
    answerWith("R<Enter>");
    print();
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(printed(), (slice(reference, 0, label + 10) + slice(reference, label, label + 20) +
                          slice(reference, label, reference.size())));
}

TEST_F(PrinterCheck, AFailureOnTheClosingSpacingCommandSendsOnlyThatAgain) {
    request("1", 2);
    const Bytes reference = uninterrupted("1", 2);
    // The fault falls between the two bytes of the closing command, when both labels are complete.
    // Retry must not print a label again, yet has to send the command from its first byte.
    platform.printerDevice.armFault(reference.size() - 1, err::outOfPaper);
    answerWith("<Up>");
    print();
    EXPECT_EQ(printed(), (slice(reference, 0, reference.size() - 1) + spacingSixth));
}

TEST_F(PrinterCheck, RetryInARunWithoutBarCodesResumesAtTheInterruptedLabel) {
    request("X(1)", 4, true);
    const Bytes reference = uninterrupted("X(1)", 4, true);
    const size_t label = (reference.size() - 2) / 4;
    // The 2 skips the spacing command that opens a text-only run. A label of "X(1)" takes 22
    // bytes, so the fault is at 2 + 44 + 5 = 51 and the run resumes at 46, the start of label 3,
    // without sending the spacing again.
    platform.printerDevice.armFault(2 + label * 2 + 5, err::outOfPaper);
    answerWith(" ");
    print();
    EXPECT_EQ(printed(), (slice(reference, 0, 2 + label * 2 + 5) + slice(reference, 2 + label * 2, reference.size())));
}

TEST_F(PrinterCheck, RetryInTheFirstTextOnlyLabelSetsTheLineSpacingAgain) {
    request("X", 2, true);
    const Bytes reference = uninterrupted("X", 2, true);
    // Two bytes of spacing and two of the first label are out. Resuming at label 1 means starting
    // from nothing, so the whole reference follows, spacing command included.
    platform.printerDevice.armFault(4, err::deviceIoError);
    answerWith("r");
    print();
    EXPECT_EQ(printed(), (slice(reference, 0, 4) + reference));
}

TEST_F(PrinterCheck, TheBoxInRedAndWhiteWithTheAlertAndAFreshKey) {
    // Two remains of earlier screens: the prompt in row 21 must be gone when the box shows, while
    // the text beside the box in row 15 must stay until the box is cleared.
    session.kit.printAt(21, 5, "COUNT PROMPT");
    session.kit.printAt(15, 3, "left over");
    request("123", 2);
    platform.printerDevice.armFault(50, err::outOfPaper);
    test::typeKeys(platform.keyboardDevice, "a");  // typed while the printer was failing
    // A copy of the screen taken at the wait, since Retry has cleared the box by the time print()
    // returns.
    TextScreen atWait;
    size_t tonesAtWait = 0;
    onWait = [&] {
        atWait = platform.screenDevice;
        tonesAtWait = platform.speakerDevice.tones.size();
    };
    answerWith("r");
    print();
    // Had the early key been taken as the answer, the program would have restarted without waiting
    // at all.
    ASSERT_EQ(waits, 1);  // the early "a" did not abort

    EXPECT_EQ(atWait.text(16, 12, 56), "\xB3   PRINTER DOES NOT RESPOND -- (R)-Retry  (A)-Abort   \xB3");
    EXPECT_EQ(atWait.text(15, 12, 56), "\xDA" + std::string(54, '\xC4') + "\xBF");
    EXPECT_EQ(atWait.text(17, 12, 56), "\xC0" + std::string(54, '\xC4') + "\xD9");
    for (int row = 15; row <= 17; ++row) {
        for (int col = 12; col <= 67; ++col)
            EXPECT_EQ(atWait.cell(row, col).attribute, test::alertAttr) << row << "," << col;
    }
    EXPECT_EQ(atWait.text(15, 3, 9), "left over");  // outside the box nothing is touched
    EXPECT_EQ(atWait.text(21, 2, 78), std::string(78, ' '));
    EXPECT_EQ(atWait.cell(21, 5).attribute, test::normalAttr);
    EXPECT_GE(tonesAtWait, 4u);

    // Retry blanks the rows across their full width, so the text to the left of the box goes too.
    for (int row = 15; row <= 17; ++row) EXPECT_EQ(platform.screenDevice.text(row, 2, 78), std::string(78, ' ')) << row;
    EXPECT_EQ(platform.screenDevice.cell(16, 30).attribute, test::normalAttr);
}

TEST_F(PrinterCheck, TheLinesBelowTheBoxSayWhyAndGoWithIt) {
    // Centres in the 78 columns inside the frame; with an odd number of blanks the extra one goes
    // to the right.
    const auto centred = [](const std::string& text) {
        const size_t left = (78 - text.size()) / 2;
        return std::string(left, ' ') + text + std::string(78 - left - text.size(), ' ');
    };
    struct Row {
        std::string cause;
        std::string row19, row20;
        size_t atByte = 50;  // into the run: in its first label
    };
    // Fills the row to its last column. The blank at which the cause is broken shows on neither
    // row, so the second begins with "lp," and is centred by itself.
    const std::string first = "/dev/usb/lp0: permission denied: the user is not in group lp (adduser somebody";
    // The printer's own words name no label. The check puts in the number of the label the run
    // resumes at: 1 for a fault at byte 50, 2 for one at 584 + 50 = 634.
    const std::string part = "; part of a label may have printed";
    const Row rows[] = {
        {"LPT1.PRN: the printer is out of paper", centred("LPT1.PRN: the printer is out of paper"), centred("")},
        {first + " lp, then log in again)", first, centred("lp, then log in again)")},  // 78 + 23 characters
        // Part of a label: the one the run goes on at.
        {"LPT1.PRN: connection lost" + part, centred("LPT1.PRN: connection lost; part of label 1 may have printed"),
         centred("")},
        {"LPT1.PRN: connection lost" + part, centred("LPT1.PRN: connection lost; part of label 2 may have printed"),
         centred(""), 584 + 50},
    };
    for (const Row& row : rows) {
        request("123", 2);
        // Output of the earlier rows is still in printed(), so the offset into this run is added
        // to its size.
        platform.printerDevice.armFault(printed().size() + row.atByte, err::outOfPaper, row.cause);
        TextScreen atWait;
        // Set anew in each round because the hook refers to the screen copy of that round.
        onWait = [&] { atWait = platform.screenDevice; };
        answerWith("r");
        print();
        EXPECT_EQ(atWait.text(19, 2, 78), row.row19);
        EXPECT_EQ(atWait.text(20, 2, 78), row.row20);
        const ColorScheme& c = session.kit.colors;
        // The cause is shown in the normal colours, unlike the box above it.
        EXPECT_EQ(atWait.cell(19, 40).attribute, attributeFor(c.normalForeground, c.normalBackground));
        for (int r : {19, 20})
            EXPECT_EQ(platform.screenDevice.text(r, 2, 78), std::string(78, ' '));  // Retry cleared it
    }
}

TEST_F(PrinterCheck, APrinterThatCannotBeTakenLeadsToTheCheckAndEveryRetryIsASessionOfItsOwn) {
    request("123", 3);
    const Bytes reference = uninterrupted("123", 3);
    // The failure comes before any byte is sent, so after Retry the output equals that of an
    // undisturbed run, and only the attempt that got the printer counts as a run ended.
    platform.printerDevice.armTakingFault(err::deviceIoError, "socket://printer:9100: connection refused");
    TextScreen atWait;
    onWait = [&] { atWait = platform.screenDevice; };
    answerWith("r");
    print();
    EXPECT_NE(atWait.text(19).find("socket://printer:9100: connection refused"), std::string::npos);
    EXPECT_EQ(printed(), reference);
    EXPECT_EQ(platform.printerDevice.runsEnded, 1);

    request("123", 3);
    // With the output emptied, the fault's offset counts from the start of this run again.
    platform.printerDevice.delivered.clear();
    platform.printerDevice.jobTitles.clear();
    const size_t label = (reference.size() - 2) / 3;
    platform.printerDevice.armFault(label + 10, err::outOfPaper);
    answerWith("r");
    print();
    // One title for the attempt that failed in label 2 and one for the retry: the printer is given
    // back at the check and taken anew.
    EXPECT_EQ(platform.printerDevice.jobTitles, (std::vector<std::string>{"tavomire 123", "tavomire 123"}));
    EXPECT_FALSE(platform.printerDevice.taken);
}

TEST_F(PrinterCheck, OnAMonochromeDisplayTheBoxIsReverseVideo) {
    session.kit.colors.monochrome = true;
    request("1", 1);
    platform.printerDevice.armFault(10, err::outOfPaper);
    TextScreen atWait;
    onWait = [&] { atWait = platform.screenDevice; };
    answerWith("r");
    print();
    EXPECT_EQ(atWait.cell(16, 20).attribute, test::monoHighlightAttr);
}

struct KeyCase {
    const char* name;
    std::string_view key;
    PrinterCheckChoice choice;
};

// Adds a key as parameter to the fixture, so that each key is tried with a fresh platform and
// session.
class Keys : public PrinterCheck, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, DecideBetweenRetryAndRestart) {
    // First the mapping from key to choice by itself, then below the same key pressed at a real
    // check.
    EXPECT_EQ(printerCheckChoiceFor(test::oneKey(GetParam().key)), GetParam().choice);

    request("123", 3);
    platform.printerDevice.armFault(700, err::deviceIoError);
    // An open file, even an empty one, gives the restart something to close.
    platform.filesDevice.files["DATABASE.QAR"] = {};
    session.database.productFile = platform.filesDevice.openRecordFile("DATABASE.QAR");
    answerWith(GetParam().key);
    if (GetParam().choice == PrinterCheckChoice::restart) {
        EXPECT_THROW(print(), HeadlessRestart);
        EXPECT_EQ(session.database.productFile, nullptr);  // all files closed first
    } else {
        print();
        // The fault at 700 is 116 bytes into label 2. Retry sends labels 2 and 3 and the closing
        // command: 700 + 1168 + 2 = 1870 bytes.
        EXPECT_EQ(printed().size(), 700 + 3 * 584u - 584 + 2);
    }
}

// Only Escape and A in either case restart; the other kinds of key listed here all retry. The
// names are spelled out because GoogleTest accepts only letters, digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(AllKinds, Keys,
                         ::testing::Values(KeyCase{"R", "R", PrinterCheckChoice::retry},
                                           KeyCase{"r", "r", PrinterCheckChoice::retry},
                                           KeyCase{"Enter", "<Enter>", PrinterCheckChoice::retry},
                                           KeyCase{"Space", " ", PrinterCheckChoice::retry},
                                           KeyCase{"Digit", "1", PrinterCheckChoice::retry},
                                           KeyCase{"UpArrow", "<Up>", PrinterCheckChoice::retry},
                                           KeyCase{"F1", "<F1>", PrinterCheckChoice::retry},
                                           KeyCase{"Escape", "<Esc>", PrinterCheckChoice::restart},
                                           KeyCase{"A", "A", PrinterCheckChoice::restart},
                                           KeyCase{"a", "a", PrinterCheckChoice::restart}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrinterCheck, ARestartThatCannotStartTheProgramIsAMissingFile) {
    request("1", 1);
    platform.printerDevice.armFault(10, err::outOfPaper);
    platform.processDevice.restartFails = true;
    answerWith("a");
    // The steps are run by hand because print() would hand the second failure to the error trap as
    // well, and the test wants to see it.
    Step step{printLabelRun, stepPrintLabelRun};
    Step next;
    try {
        // Left only by the exception of the armed fault.
        for (;;) step = step.run(session);
    } catch (ProgramError& failure) {
        next = errorTrap(session, failure);  // the printer fault
    }
    try {
        next.run(session);
        FAIL() << "the check returned";
    } catch (const ProgramError& failure) {
        EXPECT_EQ(failure.errorNumber, err::fileNotFound);
    }
}

TEST_F(PrinterCheck, APrinterTimeOutOrAFullDiskEndsTheProgramWithItsMessageAndCause) {
    const std::string part = "; part of a label may have printed";
    struct Case {
        int errorNumber;
        size_t atByte;  // into the run
        std::string cause, reported, screenLine;
    };
    const Case cases[] = {
        {err::deviceTimeout, 300, "LPT1.PRN: the printer took no byte for 20 seconds",
         "(LPT1.PRN: the printer took no byte for 20 seconds)", "DEVICE TIME OUT"},
        // Part of a label: named as the printer check names it, the label a
        // resumed run begins with.
        {err::deviceTimeout, 300, "LPT1.PRN: the printer took no byte for 20 seconds" + part,
         "(LPT1.PRN: the printer took no byte for 20 seconds; part of label 1 may have printed)", "DEVICE TIME OUT"},
        {err::diskFull, 584 + 50, "LPT1.PRN: the disk is full" + part,
         "(LPT1.PRN: the disk is full; part of label 2 may have printed)", "DISK FULL!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        request("123", 2);
        // The output grows from case to case, so both the fault and the final size are measured
        // from here.
        const size_t before = printed().size();
        platform.printerDevice.armFault(before + c.atByte, c.errorNumber, c.cause);
        try {
            print();
            FAIL() << "the run went on";
        } catch (const HeadlessExit& exit) {
            EXPECT_NE(exit.status, 0);
            // Written to standard error once the terminal is given back.
            ASSERT_GE(exit.report.size(), 2u);
            // The cause comes last but one in the report and the count last. Whole labels only are
            // counted: 300 / 584 gives 0, 634 / 584 gives 1.
            EXPECT_EQ(exit.report[exit.report.size() - 2], c.reported);
            // and how far the run got, for whoever prints the rest
            EXPECT_EQ(exit.report.back(), "printed " + std::to_string(c.atByte / 584) + " of 2 labels of 123");
        }
        // No keys are scripted either, so a wait would end the test with HeadlessKeysExhausted.
        EXPECT_EQ(waits, 0);  // no printer check
        EXPECT_NE(platform.screenDevice.text(6).find(c.screenLine), std::string::npos);
        // The blank after the number keeps 24 from matching a longer number that begins with it.
        EXPECT_NE(platform.screenDevice.text(8).find("Error #: " + std::to_string(c.errorNumber) + " "),
                  std::string::npos);
        // Nothing follows the fault, not even the closing spacing command.
        EXPECT_EQ(printed().size(), before + c.atByte);
    }
}

// The same through the whole program: keyboard flow, code 123 with an empty
// text line at size 1 (584 bytes a label), five labels.
class WholeProgram : public ::testing::Test {
protected:
    // The fault is armed before the program starts, so faultAt counts from the first byte of the
    // run. On return the run has either reached the check or ended the program, depending on
    // errorNumber.
    void startRunOfFive(size_t faultAt, int errorNumber) {
        h.platform.printerDevice.armFault(faultAt, errorNumber);
        h.startAtMainMenu();
        h.type("<Enter><Enter><Enter><Enter>");  // "Create Labels", descriptions, prices, size 1
        h.type("123<Enter><Enter>");             // code, empty text line
        h.type("5<Enter>");
        h.settle();
    }
    // Reads the 54 columns between the box's side borders, blanks included.
    bool checkShown() { return h.text(16, 13, 54) == "   PRINTER DOES NOT RESPOND -- (R)-Retry  (A)-Abort   "; }
    test::ProgramHarness h;
};

TEST_F(WholeProgram, RetryFinishesTheRunAndTheEntryScreenReturns) {
    startRunOfFive(2 * 584 + 100, err::outOfPaper);
    ASSERT_TRUE(checkShown());
    EXPECT_EQ(h.printed().size(), 2 * 584u + 100);
    h.type("r");
    h.settle();
    const std::string all = h.printed();
    // 1268 bytes up to the fault, three labels of 584 from label 3 on, and the closing command:
    // 3022 in all.
    ASSERT_EQ(all.size(), 2 * 584u + 100 + 3 * 584 + 2);
    // The first label printed serves as the pattern for the others, so this test checks that they
    // repeat, not what they contain.
    const std::string label = all.substr(0, 584);
    EXPECT_EQ(all.substr(584, 584), label);
    EXPECT_EQ(all.substr(2 * 584, 100), label.substr(0, 100));
    EXPECT_EQ(all.substr(2 * 584 + 100), label + label + label + "\x1b\x32");
    EXPECT_EQ(h.text(8, 4, 21), "ENTER/SCAN PRODUCT #:");
    EXPECT_EQ(h.text(16, 2, 78), std::string(78, ' '));
    EXPECT_EQ(h.restarts(), 0);
}

TEST_F(WholeProgram, AbortStartsTheProgramAfresh) {
    startRunOfFive(700, err::deviceIoError);
    ASSERT_TRUE(checkShown());
    h.type("A");
    h.settle();
    EXPECT_EQ(h.restarts(), 1);
    EXPECT_FALSE(h.ended());
    // The restarted program sends nothing of the old run: the output stays at 584 + 116 bytes, in
    // the middle of label 2.
    EXPECT_EQ(h.printed().size(), 700u);
}

TEST_F(WholeProgram, APrinterTimeOutShowsItsScreenAndEnds) {
    // Byte 1000 is inside label 2. Unlike the faults above, a time-out offers no Retry; the
    // program shows its message and ends with a status other than 0.
    startRunOfFive(1000, err::deviceTimeout);
    EXPECT_TRUE(h.ended());
    EXPECT_NE(h.exitStatus(), 0);
    EXPECT_NE(h.row(6).find("DEVICE TIME OUT"), std::string::npos);
    EXPECT_NE(h.row(8).find("Error #: 24 "), std::string::npos);
}

}  // namespace
}  // namespace tav
