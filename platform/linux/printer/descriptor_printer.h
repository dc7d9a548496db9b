#pragma once
// A printer reached through a file descriptor: a character device, a serial
// port (a terminal device), a FIFO, a capture file or a TCP connection.
//
// Devices, FIFOs and connections are written without blocking, against the
// run's deadline: the parallel driver's blocking write never fails by
// itself. Once nothing has been taken for a second, a device's status
// (LPGETSTATUS of the lp and usblp drivers, where it answers) is read.
//
// What the destination has taken: a device, what its driver accepted; a
// serial port, what left its output queue (waited for at the end of every
// label); a FIFO, what its reader has read (the pipe's unread bytes are
// not); a connection, what the printer has acknowledged (the send queue's
// bytes are not); a capture file, what it holds. A capture file gathers
// labels into large writes, and one that fails is cut back to the last label
// it holds whole, so that it always holds whole commands. A serial port gets
// the line modes it had back when the link goes.
#include <sys/types.h>
#include <termios.h>

#include <deque>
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
    void labelEnds(uint64_t end) override;
    void finish() override;
    uint64_t bytesTaken() override;
    uint64_t bytesReached() override;
    size_t gatherBytes() const override;

    // A capture file's writes gather at least this many bytes of whole labels.
    static constexpr size_t fileGatherBytes = size_t{1} << 16;

private:
    void waitWritable(PrinterClock::time_point lastProgress);
    void drainDevice(PrinterClock::time_point lastProgress);
    // Waits until the destination's queue (queuedNow) is empty.
    void drainQueue();
    // The bytes written that still wait in the destination's queue; nothing
    // where it cannot be told.
    std::optional<long long> queuedNow();
    // A broken connection, a FIFO without a reader or a hung-up line, seen
    // while waiting on the queue.
    void failOnBrokenPeer(short revents);
    int deviceStatusFault();  // 27, 57 or 0, where the driver answers
    [[noreturn]] void failWrite(int error);
    [[noreturn]] void failHungUp();
    [[noreturn]] void fail(int errorNumber, long position, const std::string& reason);
    void release();

    int fd_;
    Kind kind_;
    PrinterRun run_;
    std::optional<termios> serialModes_;
    bool statusAnswers_;
    uint64_t written_ = 0;           // bytes of the run written
    uint64_t confirmed_ = 0;         // bytes of the run known to be taken
    bool finSent_ = false;           // a connection's end is in its send queue
    std::optional<uint64_t> kept_;   // bytesTaken once the printer is let go
    uint64_t keptReached_ = 0;       // and bytesReached
    off_t fileStart_ = 0;            // capture file: where the run's first byte went
    uint64_t wholeEnd_ = 0;          // capture file: the end of the last label it holds whole
    std::deque<uint64_t> openEnds_;  // capture file: label ends not yet written
};

}  // namespace tav
