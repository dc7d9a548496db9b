#include "platform/printer_labels_taken.h"

#include <algorithm>

namespace tav {

uint64_t bytesTakenOf(uint64_t written, long long queued) {
    if (queued <= 0) return written;
    const auto waiting = static_cast<uint64_t>(queued);
    return waiting >= written ? 0 : written - waiting;
}

LabelsTaken::Count LabelsTaken::count(uint64_t bytesTaken, uint64_t bytesReached) const {
    const auto past = std::upper_bound(ends_.begin(), ends_.end(), bytesTaken);
    Count c;
    c.whole = static_cast<long>(past - ends_.begin());
    // The label after them is cut only where bytes past its start may have
    // gone: those between two labels belong to none.
    const auto next = static_cast<size_t>(c.whole);
    c.partOfNext = next < starts_.size() && std::max(bytesTaken, bytesReached) > starts_[next];
    return c;
}

uint64_t LabelsTaken::wholeLabelsWithin(uint64_t bytes) const {
    const auto past = std::upper_bound(ends_.begin(), ends_.end(), bytes);
    return past == ends_.begin() ? 0 : *(past - 1);
}

}  // namespace tav
