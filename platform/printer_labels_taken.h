#pragma once
// Which labels of a run a printer has taken. A label counts as printed only
// when the destination has taken every one of its bytes; what "taken" means
// is the destination's own figure (a connection's acknowledged bytes, a
// FIFO's read bytes, a serial port's emptied queue, a job the server
// answered), given here as a byte count from the run's first byte. Bytes
// between labels (a status query, a run's closing command) belong to no
// label: a fault in them cuts none.
#include <cstdint>
#include <vector>

namespace tav {

// Of `written` bytes, those the destination has taken when `queued` of them
// are still waiting in its queue (unacknowledged, unread, unsent). A figure
// below zero or above what was written takes nothing from the count, or all.
uint64_t bytesTakenOf(uint64_t written, long long queued);

class LabelsTaken {
public:
    // A new run: no label yet.
    void clear() {
        starts_.clear();
        ends_.clear();
    }
    // The label about to be sent starts at byte `start` of the run, and the
    // label just sent ends at byte `end`: each label is started, then ended.
    void labelStarts(uint64_t start) { starts_.push_back(start); }
    void labelEnds(uint64_t end) { ends_.push_back(end); }
    long labelsSent() const { return static_cast<long>(ends_.size()); }

    struct Count {
        long whole = 0;           // labels taken from their first byte to their last
        bool partOfNext = false;  // bytes of the label after them may have reached it
    };
    // `bytesTaken` known to be taken, and `bytesReached` that may have
    // reached the printer (no fewer).
    Count count(uint64_t bytesTaken) const { return count(bytesTaken, bytesTaken); }
    Count count(uint64_t bytesTaken, uint64_t bytesReached) const;
    // The byte at which the last label wholly within `bytes` ends (0: none).
    uint64_t wholeLabelsWithin(uint64_t bytes) const;

private:
    std::vector<uint64_t> starts_;
    std::vector<uint64_t> ends_;
};

}  // namespace tav
