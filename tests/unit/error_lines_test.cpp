/*
 * Pins the text of the error screen: how a number is written, which message belongs to an error
 * number, and how both are set between rows of arrows. The spacing is part of what is checked,
 * since number() brings its own blanks into the lines.
 */
#include <gtest/gtest.h>

#include "screens/errors/error_trap.h"

namespace tav {
namespace {

// The leading blank stands where a minus would, so 5 and -5 take the same width.
TEST(Number, BlankOrMinusBeforeAndBlankAfter) {
    EXPECT_EQ(number(61), " 61 ");
    EXPECT_EQ(number(0), " 0 ");
    EXPECT_EQ(number(-5), "-5 ");
    EXPECT_EQ(number(1234567), " 1234567 ");
}

struct MessageCase {
    int errorNumber;
    const char* message;
};

class ErrorMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ErrorMessage, ByNumber) { EXPECT_EQ(errorMessageFor(GetParam().errorNumber), GetParam().message); }

// 5, 62 and 255 have no message of their own and get the general one.
INSTANTIATE_TEST_SUITE_P(Table, ErrorMessage,
                         ::testing::Values(MessageCase{24, "DEVICE TIME OUT"}, MessageCase{61, "  DISK FULL!  "},
                                           MessageCase{68, "DEVICE UNAVAILABLE"},
                                           MessageCase{70, "DISK WRITE PROTECTED"}, MessageCase{71, "DISK NOT READY"},
                                           MessageCase{72, "DISK MEDIA ERROR"}, MessageCase{5, "PROGRAM TERMINATING"},
                                           MessageCase{62, "PROGRAM TERMINATING"},
                                           MessageCase{255, "PROGRAM TERMINATING"}));

// The second line shows number() at work: "Error #:" followed by " 61 " and "- L" gives "Error #:
// 61 - L".
TEST(ErrorScreenLines, DiskFullDuringStep120) {
    auto lines = errorScreenLines(61, 120, 7);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "->   ->   ->   ->    DISK FULL!    <-   <-   <-   <-");
    EXPECT_EQ(lines[1], "->   ->   ->   ->   Error #: 61 - L  <-   <-   <-   <-");
    EXPECT_EQ(lines[2], "->   ->   ->   ->   ->  120  <-   <-   <-   <-   <-");
    EXPECT_EQ(lines[3], "->   ->   ->   ->   ->  7  <-   <-   <-   <-   <-");
}

}  // namespace
}  // namespace tav
