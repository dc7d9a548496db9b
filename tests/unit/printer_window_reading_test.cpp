// What a network printer has read, from the acknowledged bytes and the
// windows its stack advertises: a series of looks, each with the bytes known
// read after it, and whether the window tells the printer's reads at the end.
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

void expectReads(const char* what, const std::vector<Look>& looks, bool tells) {
    PrinterWindowReading reading;
    for (const Look& l : looks) {
        reading.look(l.acknowledged, l.window);
        EXPECT_EQ(reading.read(), l.read) << what << ": after " << l.acknowledged << " with " << l.window;
    }
    EXPECT_EQ(reading.tellsReads(), tells) << what;
}

TEST(PrinterWindowReading, CountsOnlyWhatLeftTheReceiveBuffer) {
    // A buffer that fills (the window narrower by what waits) and empties.
    expectReads("a printer that reads as it gets",
                {{0, 4096, 0}, {2000, 2096, 0}, {2000, 4096, 2000}, {4000, 4096, 4000}}, true);
    // Acknowledged but still in the buffer is not read, also when the window
    // stays narrow; read once it opens.
    expectReads("a printer that stops reading",
                {{0, 4096, 0}, {2000, 2096, 0}, {2256, 1840, 0}, {2256, 1840, 0}, {2256, 4096, 2256}}, true);
    // A window a rounding short of the widest: all but twice the shortfall.
    expectReads("a rounded window", {{0, 4096, 0}, {2000, 4000, 1808}, {4000, 4000, 3808}}, true);
    // Narrowed by a few bytes: the window follows the buffer all the same.
    expectReads("a short label", {{0, 4096, 0}, {6, 4090, 0}, {6, 4096, 6}}, true);
    // What is known read never goes back, whatever a later window says.
    expectReads("a window that narrows again", {{0, 4096, 0}, {2000, 96, 0}, {2000, 4096, 2000}, {3000, 100, 2000}},
                true);
}

TEST(PrinterWindowReading, AWindowThatGrowsOrNeverNarrowsTellsNothing) {
    // The window of the handshake, then wider ones as data comes (a buffer
    // the stack tunes itself): its full window hides what waits unread, even
    // once it has stopped growing, or narrows and opens again.
    expectReads("a buffer that widens",
                {{0, 65535, 0},
                 {2000, 1114080, 0},
                 {2256, 1245056, 0},
                 {2512, 1376000, 0},
                 {2768, 1376000, 0},
                 {4768, 600000, 0},
                 {4768, 1376000, 0}},
                false);
    // A window that stays as wide as at the handshake: a printer that reads
    // at once, or a stack whose window is not its free buffer.
    expectReads("a window that never narrows", {{0, 91136, 0}, {2000, 91136, 0}, {4000, 91136, 0}}, false);
    // Grown before any byte was acknowledged: the handshake's window was
    // small, nothing waited unread.
    expectReads("a window that opens before the first byte",
                {{0, 2048, 0}, {0, 4096, 0}, {2000, 96, 0}, {2000, 4096, 2000}}, true);
}

TEST(PrinterWindowReading, WithoutAWindowNothingCountsButAnExactReadingDoes) {
    PrinterWindowReading connection;
    connection.lookWithoutWindow(1500);
    EXPECT_EQ(connection.read(), 0u);
    EXPECT_EQ(connection.acknowledged(), 1500u);
    EXPECT_TRUE(connection.silent());

    PrinterWindowReading fifo;
    fifo.lookAtExactReading(1500);
    EXPECT_EQ(fifo.read(), 1500u);
    fifo.lookAtExactReading(1000);  // an older figure moves nothing back
    EXPECT_EQ(fifo.read(), 1500u);
}

}  // namespace
}  // namespace tav
