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
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/code_positions.h"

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

class PrinterLink {
public:
    virtual ~PrinterLink() = default;
    // Writes both pieces in order (either may be empty).
    virtual void write(std::span<const uint8_t> first, std::span<const uint8_t> second) = 0;
    // Everything written so far is a whole label: a device has passed it on,
    // and a capture file is cut back to here should a later write fail.
    virtual void labelWritten() = 0;
    // Delivers everything written and lets the printer go; destroy the link
    // after it.
    virtual void finish() = 0;
};

// What a link knows of its run.
struct PrinterRun {
    std::string name;  // the destination as shown in causes
    PrinterTimeout timeout;
    std::string jobTitle;  // code page 437
};

// Each returns nothing when another run holds the printer.
std::unique_ptr<PrinterLink> openPathPrinter(const std::string& path, const PrinterRun& run);
std::unique_ptr<PrinterLink> openSocketPrinter(const std::string& host, uint16_t port, const PrinterRun& run);
std::unique_ptr<PrinterLink> openCupsPrinter(const std::string& queue, const PrinterRun& run);

// Raises the fault with the cause "NAME: reason".
[[noreturn]] void raisePrinterFault(int errorNumber, long position, const std::string& name, const std::string& reason);

// The system's words for an error number, in lower case ("no such file or directory").
std::string systemWords(int error);

}  // namespace tav
