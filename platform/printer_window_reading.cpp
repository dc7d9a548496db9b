#include "platform/printer_window_reading.h"

#include <algorithm>

namespace tav {

void PrinterWindowReading::look(uint64_t acknowledged, uint32_t window) {
    acknowledged_ = std::max(acknowledged_, acknowledged);
    if (window > widest_) {
        // A window wider than ever: the buffer has grown, and what was not
        // known read may still be in it; this look moves nothing.
        widest_ = window;
        return;
    }
    // A window (nearly) as wide as ever: the buffer holds little unread, at
    // most twice the shortfall (a stack rounds its window, and may count its
    // buffer's cost rather than the bytes in it). A narrower window says
    // nothing: a stack that counts the cost narrows its window by less than
    // what comes, so the edge creeps on while nothing is read.
    const uint64_t shortfall = widest_ - window;
    if (shortfall <= widest_ / nearlyFull && acknowledged > 2 * shortfall)
        read_ = std::max(read_, acknowledged - 2 * shortfall);
}

void PrinterWindowReading::lookWithoutWindow(uint64_t acknowledged) {
    acknowledged_ = std::max(acknowledged_, acknowledged);
    read_ = acknowledged_;
}

}  // namespace tav
