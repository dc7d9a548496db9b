#pragma once
// LPT1: on Linux. The destination (TAVOMIRE_PRINTER) is a character device
// such as /dev/usb/lp0 or /dev/lp0, a FIFO read by a virtual printer, or a
// capture file that every run appends to. It is opened at print time, when
// the first bytes are written, so that a printer switched on later is found
// on Retry; a missing node under /dev/ is never created as a file.
//
// Bytes are delivered unchanged and in order. They are collected within a
// label and written in large pieces; finishLabel() writes the rest and raises
// any fault, so a fault always surfaces before the next label begins.
// Devices and FIFOs are written without blocking, against our own deadline:
// the parallel driver's blocking write never fails by itself. Once nothing
// has been taken for a second, a device's status (LPGETSTATUS of the lp and
// usblp drivers, where it answers) is read.
//
// Faults (ProgramError numbers):
//   27  out of paper: ENOSPC from a device (so /dev/full too), or the status
//       reports paper out
//   57  the status reports off line or an error; EIO, EPIPE, ENXIO, ENODEV,
//       ECONNRESET, a device gone (POLLHUP); a destination that cannot be
//       opened at print time; any failure of a capture file but a full disk
//   25  any other failure of a device or FIFO write
//   24  no byte taken within the time-out (TAVOMIRE_PRINTER_TIMEOUT)
//   61  the disk under a capture file is full (ENOSPC, EDQUOT, EFBIG)
// After a fault the destination is closed and the bytes not yet written are
// dropped; the next label opens it again.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/devices.h"

namespace tav {

class LinuxPrinterPort : public PrinterPort {
public:
    LinuxPrinterPort(std::string destination, double timeoutSeconds);
    ~LinuxPrinterPort() override;
    LinuxPrinterPort(const LinuxPrinterPort&) = delete;
    LinuxPrinterPort& operator=(const LinuxPrinterPort&) = delete;

    void send(std::span<const uint8_t> bytes) override;
    void finishLabel() override;
    void close() override;
    using PrinterPort::send;

    const std::string& destination() const { return destination_; }

    // Within a label, bytes are collected until this many are at hand.
    static constexpr size_t blockSize = 1 << 14;

private:
    enum class Kind { none, device, fifo, file };
    using TimePoint = std::chrono::steady_clock::time_point;

    void open();
    void flush();
    void writeAll(std::span<const uint8_t> first, std::span<const uint8_t> second);
    // Waits a little for the destination to take bytes again; raises the
    // status fault or the time-out counted from `lastProgress`.
    void waitWritable(TimePoint lastProgress);
    void drain(TimePoint lastProgress);
    int faultForWriteError(int error) const;
    int deviceStatusFault();  // 27, 57 or 0 from the driver's status, where it answers
    [[noreturn]] void fail(int errorNumber, long position, const std::string& what);
    void closeDescriptor();

    std::string destination_;
    std::chrono::nanoseconds timeout_;
    int fd_ = -1;
    Kind kind_ = Kind::none;
    bool statusAnswers_ = false;
    std::vector<uint8_t> buffer_;
};

}  // namespace tav
