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
// not); a connection, what the printer has read out of its receive window
// (PrinterWindowReading: acknowledged bytes may still wait in the printer's
// buffer), or everything sent once it has closed its side cleanly after the
// connection's end; a capture file, what it holds.
//
// A connection or a FIFO holds at most one label the printer may not have
// read: the next label's bytes go out once the label before is read. A
// connection's window tells of a read once the printer's stack opens it
// again (after a segment, or half its buffer, is free). A connection whose window
// tells nothing of the printer's reads (one that grows with unread bytes, or
// never narrows) confirms the label exactly instead: the connection ends
// after it (its end sent, SHUT_WR), the label counts once the printer closes
// its side after reading to the end, and the next label goes on a connection
// of its own. So does one whose window has said nothing new for a quarter
// of a second with everything taken (a stack may never tell of a label
// short against its buffer), for the rest of the run.
// The closing command after the run's last label goes on that label's
// connection. The last label of a run is confirmed by the close in any case (a printer
// that keeps the connection open is a time-out, its label not counted). A
// printer that tells itself which labels it printed (printerCountsLabels)
// keeps one connection a run. The time-out counts from the printer's last
// read (on a connection, also the last bytes it took). A run that ends early
// resets the connection, so that nothing still in its send queue prints. A
// capture file gathers labels into large writes, and one that fails is cut
// back to the last label it holds whole, so that it always holds whole
// commands. A serial port gets the line modes it had back when the link goes.
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/linux/printer/printer_link.h"
#include "platform/printer_window_reading.h"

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

    // A connection: opens the next one, for the label after one confirmed by
    // closing the connection it went on (the new descriptor; a fault when the
    // printer cannot be reached).
    void reconnectsWith(std::function<int()> connect);

    void write(std::span<const uint8_t> first, std::span<const uint8_t> second) override;
    void printerCountsLabels() override;
    void lastLabelSent() override { lastLabelSent_ = true; }
    void labelEnds(uint64_t end) override;
    void finish() override;
    uint64_t bytesTaken() override;
    uint64_t bytesReached() override;
    size_t gatherBytes() const override;
    // A connection, or a device or serial port opened for reading as well
    // (one that may only be written answers nothing). An answer is read
    // within its wait and its length (a few KiB); a serial line that hangs
    // up meanwhile is a fault, as in a write.
    bool answers() const override;
    std::optional<std::string> readAnswer(std::chrono::milliseconds wait,
                                          const std::function<bool(std::string_view)>& whole) override;
    // What a driver answers to LPIOC_GET_DEVICE_ID (usblp); every descriptor
    // but a connection is asked, and those whose drivers do not know it
    // refuse.
    std::optional<std::string> deviceId() override;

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
    // A connection or a FIFO: looks at what the printer has read; true when
    // it read more.
    bool lookAtReading();
    // A connection or a FIFO: waits until the printer has read the label
    // before the one being written, or (a connection) until that label is
    // confirmed by the connection's close; how many bytes of `wanted` may be
    // written now.
    size_t allowanceNow(size_t wanted);
    // A connection whose end is sent: waits until the printer has closed
    // cleanly after taking everything, or, where `windowMayTell`, until its
    // window tells it read everything.
    void drainSocket(bool windowMayTell);
    // A connection whose window tells nothing: ends it after the label
    // before the one being written, waits for the printer to close its side
    // (drainSocket), counts everything sent as read and opens the next one.
    void confirmByClose();
    // One pause of a wait on the printer: a broken peer, the time-out since
    // `lastProgress` and a stop asked end it as faults.
    void waitForProgress(PrinterClock::time_point lastProgress, std::chrono::microseconds& pause);

    int fd_;
    Kind kind_;
    PrinterRun run_;
    std::optional<termios> serialModes_;
    bool statusAnswers_;
    uint64_t written_ = 0;               // bytes of the run written
    uint64_t confirmed_ = 0;             // bytes of the run known to be taken
    bool finSent_ = false;               // a connection's end is in its send queue
    std::optional<uint64_t> kept_;       // bytesTaken once the printer is let go
    uint64_t keptReached_ = 0;           // and bytesReached
    off_t fileStart_ = 0;                // capture file: where the run's first byte went
    uint64_t wholeEnd_ = 0;              // capture file: the end of the last label it holds whole
    std::deque<uint64_t> openEnds_;      // capture file: label ends not yet written
    PrinterWindowReading reading_;       // connection, FIFO: what the printer has read
    PrinterClock::time_point lastRead_;  // connection, FIFO: when it last read or took more
    uint64_t endBefore_ = 0;             // connection, FIFO: the end of the label before it
    uint64_t lastEnd_ = 0;               // connection, FIFO: the end of the last label written whole
    bool finished_ = false;              // connection: closed cleanly after the printer read all
    std::function<int()> reconnect_;     // connection: opens the next one
    bool printerCounts_ = false;         // the printer tells which labels it printed
    bool confirmsByClose_ = false;       // each label ends its connection
    bool lastLabelSent_ = false;         // what is still written ends the run
    // connection: what its window may count at most (the run's last label
    // counts only by the close)
    uint64_t windowCap_ = UINT64_MAX;
};

}  // namespace tav
