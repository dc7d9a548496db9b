#include "platform/printer_window_reading.h"

#include <algorithm>

namespace tav {

void PrinterWindowReading::look(uint64_t acknowledged, uint32_t window) {
    acknowledged_ = std::max(acknowledged_, acknowledged);
    if (window > widest_) {
        // A window wider than ever: the buffer has grown, and what was not
        // known read may still be in it; this look moves nothing. Grown with
        // bytes unread, the window is less than the free buffer: it tells
        // nothing from here on.
        if (widest_ > 0 && acknowledged_ > read_) silent_ = true;
        widest_ = window;
        return;
    }
    // Narrowed under unread bytes: the window follows the free buffer.
    if (window < widest_ && acknowledged_ > read_) shrank_ = true;
    // A window (nearly) as wide as ever: the buffer holds little unread, at
    // most twice the shortfall (a stack rounds its window, and may count its
    // buffer's cost rather than the bytes in it). A narrower window says
    // nothing of what was read: a stack that counts the cost narrows its
    // window by less than what comes, so the edge creeps on while nothing is
    // read.
    const uint64_t shortfall = widest_ - window;
    if (shortfall > widest_ / nearlyFull || !tellsReads()) return;
    if (acknowledged > 2 * shortfall) read_ = std::max(read_, acknowledged - 2 * shortfall);
}

void PrinterWindowReading::lookWithoutWindow(uint64_t acknowledged) {
    acknowledged_ = std::max(acknowledged_, acknowledged);
    silent_ = true;
}

void PrinterWindowReading::lookAtExactReading(uint64_t read) {
    acknowledged_ = std::max(acknowledged_, read);
    read_ = acknowledged_;
}

}  // namespace tav
