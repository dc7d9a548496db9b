// What a network printer has read, from the acknowledged bytes and the
// windows its stack advertises: a series of looks, each with the bytes known
// read after it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/printer_window_reading.h"

namespace tav {
namespace {

struct Look {
    uint64_t acknowledged;
    uint32_t window;
    uint64_t read;  // known read after the look
};

void expectReads(const char* what, const std::vector<Look>& looks) {
    PrinterWindowReading reading;
    for (const Look& l : looks) {
        reading.look(l.acknowledged, l.window);
        EXPECT_EQ(reading.read(), l.read) << what << ": after " << l.acknowledged << " with " << l.window;
    }
}

TEST(PrinterWindowReading, CountsOnlyWhatLeftTheReceiveBuffer) {
    expectReads("a printer that reads as it gets", {{0, 4096, 0}, {2000, 4096, 2000}, {4000, 4096, 4000}});
    // Acknowledged but still in the buffer (the window narrower by them)
    // is not read, also when the window stays narrow; read once it opens.
    expectReads("a printer that stops reading",
                {{0, 4096, 0}, {2000, 2096, 0}, {2256, 1840, 0}, {2256, 1840, 0}, {2256, 4096, 2256}});
    // A window a rounding short of the widest: all but twice the shortfall.
    expectReads("a rounded window", {{0, 4096, 0}, {2000, 4000, 1808}, {4000, 4000, 3808}});
    // What is known read never goes back, whatever a later window says.
    expectReads("a window that narrows again", {{0, 4096, 0}, {2000, 4096, 2000}, {3000, 100, 2000}});
}

TEST(PrinterWindowReading, NeverCountsAGrowingWindowAsReading) {
    // The window of the handshake, then wider ones as data comes: nothing
    // is known read until the window stops growing and stays open.
    expectReads("a buffer that widens",
                {{0, 65535, 0}, {2000, 1114080, 0}, {2256, 1245056, 0}, {2512, 1376000, 0}, {2768, 1376000, 2768}});
}

TEST(PrinterWindowReading, WithoutAWindowCountsTheAcknowledged) {
    PrinterWindowReading reading;
    reading.lookWithoutWindow(1500);
    EXPECT_EQ(reading.read(), 1500u);
    reading.lookWithoutWindow(1000);  // an older figure moves nothing back
    EXPECT_EQ(reading.read(), 1500u);
}

}  // namespace
}  // namespace tav
