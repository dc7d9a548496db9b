#pragma once
// How much of a run a network printer has read, told from what its TCP
// stack says: the bytes it has acknowledged and the receive window it
// advertises. Acknowledged bytes may still wait in the printer's receive
// buffer, where a reset loses them and a stall keeps them; only bytes that
// have left that buffer are read. The buffer is empty when the window is
// as wide as it has ever been (within a rounding): then everything
// acknowledged is read. A look at a window wider than ever counts nothing.
// A stack that widens its window as data comes, before its buffer limits it
// (Linux with a large buffer), tells nothing of its reads while it does so:
// a label read in part there may be counted.
#include <cstdint>

namespace tav {

class PrinterWindowReading {
public:
    // One look at the connection: `acknowledged` bytes of the run and, where
    // the kernel tells it, the window the printer advertised with them.
    void look(uint64_t acknowledged, uint32_t window);
    // Where the window is not told: acknowledged bytes count as read.
    void lookWithoutWindow(uint64_t acknowledged);
    // The bytes of the run known to be read (never fewer than before).
    uint64_t read() const { return read_; }
    uint64_t acknowledged() const { return acknowledged_; }

private:
    uint64_t acknowledged_ = 0;
    uint64_t read_ = 0;
    // Within this part of the widest window (1/8), a window counts as open.
    static constexpr uint64_t nearlyFull = 8;
    uint64_t widest_ = 0;  // the widest window advertised
};

}  // namespace tav
