// The error trap's fatal path: the four-line screen in the current colours,
// three seconds, the end of the program with the lines reported.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/headless/headless_platform.h"
#include "program/program_loop.h"
#include "screens/errors/error_trap.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "tests/support/screen_attributes.h"

namespace tav {
namespace {

// An error number and the message expected on the first line, with any blanks that belong to it.
struct TrapCase {
    int errorNumber;
    std::string message;
};

class ErrorScreen : public ::testing::TestWithParam<TrapCase> {};

TEST_P(ErrorScreen, ShowsFourLinesForThreeSecondsAndEnds) {
    HeadlessPlatform platform;
    Session session(platform);
    session.kit.setPen(15, 4);  // whatever colours are current stay
    session.kit.printAt(20, 20, "old text");
    // The two numbers differ so that the rows can't be mixed up: the step number 120 must appear
    // on row 10, and 4321 on row 12.
    ProgramError failure(GetParam().errorNumber, 4321);
    failure.stepNumber = 120;
    const double before = platform.clockDevice.nowMs();
    // The fatal path ends by an exception from the headless platform, so coming back normally is a
    // failure of the test.
    try {
        errorTrap(session, failure);
        FAIL() << "the trap returned";
    } catch (const HeadlessExit& exit) {
        EXPECT_NE(exit.status, 0);
        ASSERT_GE(exit.report.size(), 4u);
        EXPECT_EQ(exit.report[0], platform.screenDevice.text(6, 12, static_cast<int>(exit.report[0].size())));
    }
    const TextScreen& s = platform.screenDevice;
    EXPECT_EQ(s.text(6, 12, 19 + static_cast<int>(GetParam().message.size()) + 19),
              "->   ->   ->   ->  " + GetParam().message + "  <-   <-   <-   <-");
    const std::string n = std::to_string(GetParam().errorNumber);
    // The fixed parts fill 63 columns with the margin, and the blanks at the end bring the row to
    // 80: 15 of them for a two-digit number. Comparing the full row also catches remains of the
    // old screen.
    EXPECT_EQ(s.text(8, 1, 80), std::string(11, ' ') + "->   ->   ->   ->   Error #: " + n + " - L  <-   <-   <-   <-" +
                                    std::string(80 - 11 - 28 - n.size() - 2 - 3 - 19, ' '));
    EXPECT_EQ(s.text(10, 12, 51), "->   ->   ->   ->   ->  120  <-   <-   <-   <-   <-");
    EXPECT_EQ(s.text(12, 12, 52), "->   ->   ->   ->   ->  4321  <-   <-   <-   <-   <-");
    EXPECT_EQ(s.text(20, 20, 8), "        ");  // cleared first
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(s.cell(6, c).attribute, test::alertAttr);
    // The wait is 55 ticks of the PC timer at 18.2065 a second, about 3020.9 ms, measured on the
    // platform's own clock.
    EXPECT_NEAR(platform.clockDevice.nowMs() - before, 55 * 1000.0 / 18.2065, 0.5);
}

// Errors 24 and 61 have messages of their own; the others share the general one. The numbers must
// differ, since they form the test names.
INSTANTIATE_TEST_SUITE_P(Numbers, ErrorScreen,
                         ::testing::Values(TrapCase{24, "DEVICE TIME OUT"}, TrapCase{61, "  DISK FULL!  "},
                                           TrapCase{62, "PROGRAM TERMINATING"}, TrapCase{5, "PROGRAM TERMINATING"},
                                           TrapCase{200, "PROGRAM TERMINATING"}),
                         [](const auto& info) { return "Error" + std::to_string(info.param.errorNumber); });

TEST(ErrorTrap, RoutesPrinterFailuresAndMissingFiles) {
    HeadlessPlatform platform;
    Session session(platform);
    // These errors don't end the program: the trap returns the step to run next, and the test
    // compares its function.
    for (int n : {25, 27, 57}) EXPECT_EQ(errorTrap(session, ProgramError(n, 0)).run, &runPrinterCheck) << n;
    EXPECT_EQ(errorTrap(session, ProgramError(53, 0)).run, &showFilesNotFound);
}

// A platform whose display answer fails as the program starts, the way an
// unexpected failure anywhere in a step would.
template <typename Failure>
struct FailingDisplay : HeadlessPlatform {
    // Failure must be constructible from a text, which is why NoMemory below has such a
    // constructor.
    DisplayAnswers display() override { throw Failure("display"); }
};

template <typename Failure>
HeadlessExit runUntilEnd(FailingDisplay<Failure>& platform) {
    try {
        runProgram(platform);
    } catch (const HeadlessExit& exit) {
        return exit;
    }
    // FAIL() can't be used here because it returns without a value; this records the failure and
    // lets the function return an empty exit.
    ADD_FAILURE() << "the program did not end";
    return {};
}

TEST(ErrorTrap, UnexpectedFailuresEndThroughTheErrorScreen) {
    FailingDisplay<std::runtime_error> failing;
    HeadlessExit exit = runUntilEnd(failing);
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(failing.screenDevice.text(6, 12, 57), "->   ->   ->   ->  PROGRAM TERMINATING  <-   <-   <-   <-");
    EXPECT_EQ(failing.screenDevice.text(8, 32, 12), "Error #: 5 -");
    EXPECT_EQ(failing.screenDevice.text(10, 35, 4), " 10 ");  // the start-up step
}

// Derives from std::bad_alloc so that the program's handler for it applies, giving error 7 where
// other exceptions give 5.
struct NoMemory : std::bad_alloc {
    explicit NoMemory(const char*) {}
};

TEST(ErrorTrap, OutOfMemoryIsError7) {
    FailingDisplay<NoMemory> failing;
    runUntilEnd(failing);
    EXPECT_EQ(failing.screenDevice.text(8, 32, 12), "Error #: 7 -");
}

}  // namespace
}  // namespace tav
