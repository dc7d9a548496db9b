#pragma once
// A printer reached through a file descriptor: a character device, a serial
// port (a terminal device), a FIFO, a capture file or a TCP connection.
//
// Devices, FIFOs and connections are written without blocking, against the
// run's deadline: the parallel driver's blocking write never fails by
// itself. Once nothing has been taken for a second, a device's status
// (LPGETSTATUS of the lp and usblp drivers, where it answers) is read. A
// capture file that fails is cut back to the start of the interrupted label,
// so that it always holds whole commands. A serial port gets the line modes
// it had back when the link goes.
#include <sys/types.h>
#include <termios.h>

#include <optional>

#include "platform/linux/printer/printer_link.h"

namespace tav {

class DescriptorPrinter : public PrinterLink {
public:
    enum class Kind { device, serial, fifo, file, socket };

    // Takes the descriptor (locked where that applies). A serial port's
    // modes before the run are `serialModes`, restored at the end.
    DescriptorPrinter(int fd, Kind kind, PrinterRun run, std::optional<termios> serialModes = std::nullopt);
    ~DescriptorPrinter() override;
    DescriptorPrinter(const DescriptorPrinter&) = delete;
    DescriptorPrinter& operator=(const DescriptorPrinter&) = delete;

    void write(std::span<const uint8_t> first, std::span<const uint8_t> second) override;
    void labelWritten() override;
    void finish() override;

private:
    void waitWritable(PrinterClock::time_point lastProgress);
    void drainDevice(PrinterClock::time_point lastProgress);
    // Waits until the queue that `ioctl(request)` counts is empty.
    void drainQueue(unsigned long request);
    int deviceStatusFault();  // 27, 57 or 0, where the driver answers
    [[noreturn]] void failWrite(int error);
    [[noreturn]] void fail(int errorNumber, long position, const std::string& reason);
    void release();

    int fd_;
    Kind kind_;
    PrinterRun run_;
    std::optional<termios> serialModes_;
    bool statusAnswers_;
    off_t labelStart_ = 0;  // capture file: where the current label begins
    off_t end_ = 0;         // capture file: where the next byte goes
};

}  // namespace tav
