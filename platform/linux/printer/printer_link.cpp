/*
 * Holds the timing and the fault wording that printer links share. A wait measures its stall from
 * the last progress; PrinterTimeout says how long to sleep and when to give up, and PrinterRun
 * whether the user may break the wait off.
 */
#include "platform/linux/printer/printer_link.h"

#include <cmath>
#include <cstring>

#include "base/program_error.h"

namespace tav {

PrinterTimeout::PrinterTimeout(double seconds) : seconds_(seconds) {
    // Zero or less leaves limit_ empty, which means no time-out.
    if (seconds > 0) {
        limit_ = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    }
}

bool PrinterTimeout::expired(PrinterClock::time_point lastProgress) const {
    return limit_ && PrinterClock::now() - lastProgress >= *limit_;
}

std::chrono::milliseconds PrinterTimeout::waitFrom(PrinterClock::time_point lastProgress,
                                                   std::chrono::milliseconds slice) const {
    if (!limit_) return slice;
    const auto left = lastProgress + *limit_ - PrinterClock::now();
    if (left <= PrinterClock::duration::zero()) return std::chrono::milliseconds(0);
    // Rounded up: 0.4 ms left gives a wait of 1 ms, where rounding down would give 0 and make the
    // caller spin until the deadline.
    return std::min(slice, std::chrono::ceil<std::chrono::milliseconds>(left));
}

std::string PrinterTimeout::spelled() const {
    const double whole = std::floor(seconds_);
    std::string number = whole == seconds_ ? std::to_string(static_cast<long>(whole)) : std::to_string(seconds_);
    // Only a fraction loses its zeros: 2.5 is first spelled 2.500000 and cut to 2.5, while 20 has
    // no point and keeps its zero.
    if (number.find('.') != std::string::npos) number.erase(number.find_last_not_of('0') + 1);
    return number + (seconds_ == 1 ? " second" : " seconds");
}

namespace {
// A printer that is merely slow is not given up on a key pressed meanwhile.
constexpr auto stallBeforeStop = std::chrono::milliseconds(1000);
}  // namespace

bool PrinterRun::stopAsked(PrinterClock::time_point lastProgress) const {
    // stopWanted is asked last, so it is not called during the first second of a stall.
    return stopWanted && PrinterClock::now() - lastProgress >= stallBeforeStop && stopWanted();
}

void raiseWaitStopped(const std::string& name) {
    raisePrinterFault(err::deviceIoError, pos::printerStopped, name, "the wait for the printer was stopped");
}

void raisePrinterFault(int errorNumber, long position, const std::string& name, const std::string& reason) {
    raiseError(errorNumber, position, name + ": " + reason);
}

std::string systemWords(int error) {
    std::string words = std::strerror(error);
    // Two capitals at the start mark an abbreviation, which stays as it is.
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z' &&
        !(words.size() > 1 && words[1] >= 'A' && words[1] <= 'Z')) {
        words[0] = static_cast<char>(words[0] - 'A' + 'a');
    }
    return words;
}

}  // namespace tav
