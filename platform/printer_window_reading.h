#pragma once
// How much of a run a network printer has read, told from what its TCP
// stack says: the bytes it has acknowledged and the receive window it
// advertises. Acknowledged bytes may still wait in the printer's receive
// buffer, where a reset loses them and a stall keeps them; only bytes that
// have left that buffer are read. The buffer is empty when the window is
// as wide as it has ever been (within a rounding): then everything
// acknowledged is read.
//
// That holds only for a stack whose window is its free buffer. One that
// widens its window as data comes (Linux with a buffer it tunes itself, or
// a large one) advertises less than its free buffer, so a full window says
// nothing of what waits unread: a window that grows past the widest while
// acknowledged bytes are not known read marks the connection as one whose
// window tells nothing, and so does one never seen narrowed by unread bytes
// (a printer that reads at once cannot be told from a stack that hides its
// buffer). Until a window has narrowed, and never after one has grown so,
// nothing counts as read: the link then confirms its labels another way.
#include <cstdint>

namespace tav {

class PrinterWindowReading {
public:
    // One look at the connection: `acknowledged` bytes of the run and the
    // window the printer advertised with them.
    void look(uint64_t acknowledged, uint32_t window);
    // Where the kernel tells no window (before Linux 5.4): the acknowledged
    // bytes alone, which tell nothing of what was read.
    void lookWithoutWindow(uint64_t acknowledged);
    // Where what was acknowledged is what was read (a FIFO's reader).
    void lookAtExactReading(uint64_t read);
    // Whether the window tells what the printer has read: it has narrowed
    // under unread bytes and has told nothing false since.
    bool tellsReads() const { return shrank_ && !silent_; }
    // Whether the window has shown that it tells nothing (grown while bytes
    // were unread, or no window at all).
    bool silent() const { return silent_; }
    // The bytes of the run known to be read (never fewer than before).
    uint64_t read() const { return read_; }
    uint64_t acknowledged() const { return acknowledged_; }

private:
    uint64_t acknowledged_ = 0;
    uint64_t read_ = 0;
    // Within this part of the widest window (1/8), a window counts as open.
    static constexpr uint64_t nearlyFull = 8;
    uint64_t widest_ = 0;  // the widest window advertised
    bool shrank_ = false;  // a window narrower than that with bytes unread was seen
    bool silent_ = false;  // the window has shown that it tells nothing
};

}  // namespace tav
