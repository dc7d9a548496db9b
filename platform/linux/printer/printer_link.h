#pragma once
// One run's hold on a printer, behind LinuxPrinterPort: a descriptor (a
// device, a serial port, a FIFO, a capture file or a network printer's
// connection) or a CUPS job. A link is opened when a run takes the printer
// and destroyed when the run ends; destroying it releases the printer (the
// lock, a serial port's modes, the connection, the job).
//
// Every fault is a ProgramError whose text is the cause in plain words,
// "DESTINATION: reason", with the usual remedy where there is one. After a
// fault the link is spent: the port destroys it and the next run opens
// another.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_positions.h"
#include "platform/printer_label/printer_label.h"

namespace tav {

using PrinterClock = std::chrono::steady_clock;

// How long the printer may take no byte before it counts as a time-out
// (error 24). Zero seconds: no time-out, a printer may take as long as it takes.
class PrinterTimeout {
public:
    explicit PrinterTimeout(double seconds);
    bool expired(PrinterClock::time_point lastProgress) const;
    // The longest wait from now that neither passes the deadline nor `slice`.
    std::chrono::milliseconds waitFrom(PrinterClock::time_point lastProgress, std::chrono::milliseconds slice) const;
    // "20 seconds", for causes.
    std::string spelled() const;
    bool none() const { return !limit_; }
    std::chrono::nanoseconds limit() const { return limit_.value_or(std::chrono::nanoseconds::zero()); }

private:
    std::optional<std::chrono::nanoseconds> limit_;
    double seconds_;
};

// What a CUPS job came to, for the messages of tavomire-print.
struct PrinterJobFacts {
    std::string queue;
    int id = 0;
    bool queueStopped = false;  // the job waits on a stopped (disabled) queue
};

// What a link knows of its run.
struct PrinterRun {
    std::string name;  // the destination as shown in causes
    PrinterTimeout timeout;
    std::string jobTitle;  // code page 437
    // Asked while the printer takes nothing; true gives the wait up.
    std::function<bool()> stopWanted;
    // Told how many of the run's labels the printer reports printed, as its
    // count goes up, by printers that count what they print.
    std::function<void(long)> labelsPrinted;

    // Whether a wait that has made no progress since `lastProgress` is to
    // be given up at the user's request.
    bool stopAsked(PrinterClock::time_point lastProgress) const;
};

class PrinterLink {
public:
    virtual ~PrinterLink() = default;
    // Writes both pieces in order (either may be empty).
    virtual void write(std::span<const uint8_t> first, std::span<const uint8_t> second) = 0;
    // A label ends at byte `end` of the run (counted from its first byte).
    // A device has passed everything written on by the time this returns,
    // and a serial port has sent it; a capture file, which gathers labels
    // into large writes, may not have the bytes yet: a later fault cuts it
    // back to the last label it holds whole.
    virtual void labelEnds(uint64_t end) = 0;
    // Before the first byte of the run: refuses a label the printer's media
    // cannot take, and gives back the notes of the labels' layout
    // (PrinterPort::checkLabelsFit).
    virtual std::vector<std::string> checkLabels(const std::vector<PrinterLabel>& labels) {
        (void)labels;
        return {};
    }
    // A printer that makes each label's page from the label itself takes
    // the labels whole through takeLabel (and no bytes through write); a
    // label ends at byte `end` of the run's 9-pin bytes, as labelEnds.
    virtual bool takesLabels() const { return false; }
    virtual void takeLabel(const PrinterLabel& label, uint64_t end) {
        (void)label;
        labelEnds(end);
    }
    // Delivers everything written and lets the printer go; destroy the link
    // after it.
    virtual void finish() = 0;
    // How many bytes of the run the destination has taken, as far as can be
    // known; also after a fault (kept when the link let the printer go).
    virtual uint64_t bytesTaken() = 0;
    // How many may have reached it (no fewer than bytesTaken): more where
    // what was sent cannot be told from what was lost, as on a line that hung up.
    virtual uint64_t bytesReached() { return bytesTaken(); }
    // Whole labels are gathered into writes of at least this many bytes
    // (0: each label is written as it ends).
    virtual size_t gatherBytes() const { return 0; }
    // A printer that answers on its link (a connection, a device or serial
    // port read back): what it sends within `wait` of being asked, read until
    // `whole` says the answer is all there. Nothing when it sends no whole
    // answer in time, or the link cannot be read back.
    virtual bool answers() const { return false; }
    virtual std::optional<std::string> readAnswer(std::chrono::milliseconds wait,
                                                  const std::function<bool(std::string_view)>& whole) {
        (void)wait;
        (void)whole;
        return std::nullopt;
    }
    // A USB printer's IEEE 1284 device ID as its driver answers it (two
    // length bytes, then the text); nothing where there is none.
    virtual std::optional<std::string> deviceId() { return std::nullopt; }
    // A CUPS job's id and its queue's state, once delivered.
    virtual std::optional<PrinterJobFacts> jobFacts() const { return std::nullopt; }
};

// Each returns nothing when another run holds the printer.
std::unique_ptr<PrinterLink> openPathPrinter(const std::string& path, const PrinterRun& run);
std::unique_ptr<PrinterLink> openSocketPrinter(const std::string& host, uint16_t port, const PrinterRun& run);
std::unique_ptr<PrinterLink> openCupsPrinter(const std::string& queue, const PrinterRun& run);

// A wait given up at the user's request (PrinterRun::stopAsked).
[[noreturn]] void raiseWaitStopped(const std::string& name);

// Raises the fault with the cause "NAME: reason".
[[noreturn]] void raisePrinterFault(int errorNumber, long position, const std::string& name, const std::string& reason);

// The system's words for an error number, in lower case ("no such file or directory").
std::string systemWords(int error);

}  // namespace tav
