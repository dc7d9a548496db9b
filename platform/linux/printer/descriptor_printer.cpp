#include "platform/linux/printer/descriptor_printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "base/program_error.h"
#include "platform/linux/printer/socket_window.h"
#include "platform/printer_labels_taken.h"

namespace tav {

namespace {

// After this long without progress the driver's status is consulted, so that
// paper out or off line shows at once instead of after the full time-out.
constexpr auto stallBeforeStatus = std::chrono::milliseconds(1000);
// Longest single wait, so that the status and the deadline are looked at often.
constexpr auto waitSlice = std::chrono::milliseconds(100);
// A driver without poll support (the parallel lp driver) reports "writable"
// at once; between refused writes we then sleep this long instead of spinning.
constexpr auto refusedWritePause = std::chrono::milliseconds(10);
// Looking at what a serial port, a FIFO or a connection still holds: often
// at first, then every refusedWritePause.
constexpr auto firstQueuePause = std::chrono::microseconds(200);

// How long a connection's window may say nothing new, everything written
// being acknowledged, before its labels are confirmed by its close instead.
constexpr auto windowSilence = std::chrono::milliseconds(250);

const char* const tookNothing = " (off line or stopped?)";

// A printer's answer to a query is short (a ZPL host status: three strings of
// some 30 bytes); this many bytes that are not yet one are no answer.
constexpr size_t longestAnswer = 4096;

}  // namespace

DescriptorPrinter::DescriptorPrinter(int fd, Kind kind, PrinterRun run, std::optional<termios> serialModes)
    : fd_(fd),
      kind_(kind),
      run_(std::move(run)),
      serialModes_(serialModes),
      statusAnswers_(kind == Kind::device),
      lastRead_(PrinterClock::now()) {
    if (kind_ == Kind::file) {
        // A file never blocks; plain blocking writes suit it. Every write
        // appends, and the run holds the lock, so the end is known from here on.
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        const off_t size = lseek(fd_, 0, SEEK_END);
        fileStart_ = size > 0 ? size : 0;
    }
}

DescriptorPrinter::~DescriptorPrinter() { release(); }

void DescriptorPrinter::release() {
    if (fd_ < 0) return;
    kept_ = bytesTaken();
    keptReached_ = bytesReached();
    if (kind_ == Kind::socket && !finished_) {
        // A run that ends early resets the connection: what the printer's
        // stack has not yet taken is dropped instead of printing later.
        const linger abort{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    if (serialModes_) tcsetattr(fd_, TCSANOW, &*serialModes_);
    ::close(fd_);  // also drops the lock
    fd_ = -1;
}

size_t DescriptorPrinter::gatherBytes() const { return kind_ == Kind::file ? fileGatherBytes : 0; }

void DescriptorPrinter::write(std::span<const uint8_t> first, std::span<const uint8_t> second) {
    auto lastProgress = PrinterClock::now();
    int refusedInARow = 0;
    while (!first.empty() || !second.empty()) {
        size_t allowed = first.size() + second.size();
        if (kind_ == Kind::socket || kind_ == Kind::fifo) allowed = allowanceNow(allowed);
        iovec pieces[2];
        int count = 0;
        for (std::span<const uint8_t> piece : {first, second}) {
            if (piece.empty() || allowed == 0) continue;
            pieces[count].iov_base = const_cast<uint8_t*>(piece.data());
            pieces[count].iov_len = std::min(piece.size(), allowed);
            allowed -= pieces[count].iov_len;
            ++count;
        }
        const ssize_t n = ::writev(fd_, pieces, count);
        if (n > 0) {
            const auto done = static_cast<size_t>(n);
            const size_t fromFirst = std::min(done, first.size());
            first = first.subspan(fromFirst);
            second = second.subspan(done - fromFirst);
            written_ += done;
            while (!openEnds_.empty() && openEnds_.front() <= written_) {
                wholeEnd_ = openEnds_.front();
                openEnds_.pop_front();
            }
            lastProgress = PrinterClock::now();
            refusedInARow = 0;
            continue;
        }
        const int error = n == 0 ? EAGAIN : errno;
        if (error == EINTR) continue;
        if (error != EAGAIN && error != EWOULDBLOCK) failWrite(error);
        if (++refusedInARow > 1) std::this_thread::sleep_for(refusedWritePause);
        if (kind_ == Kind::socket || kind_ == Kind::fifo) {
            lookAtReading();
            lastProgress = lastRead_;  // the time-out counts from the printer's last read
        }
        waitWritable(lastProgress);
    }
}

void DescriptorPrinter::labelEnds(uint64_t end) {
    switch (kind_) {
    case Kind::file:
        if (end <= written_)
            wholeEnd_ = end;
        else
            openEnds_.push_back(end);
        return;
    case Kind::device:
        drainDevice(PrinterClock::now());
        confirmed_ = written_;
        return;
    case Kind::serial:
        // A line that hangs up takes its queue with it: only what has left
        // the queue is known to have reached the printer.
        drainQueue();
        confirmed_ = written_;
        return;
    case Kind::socket:
    case Kind::fifo:
        endBefore_ = lastEnd_;
        lastEnd_ = end;
        return;  // the next label waits until this one is read
    }
}

void DescriptorPrinter::reconnectsWith(std::function<int()> connect) { reconnect_ = std::move(connect); }

void DescriptorPrinter::printerCountsLabels() { printerCounts_ = true; }

void DescriptorPrinter::finish() {
    if (kind_ == Kind::socket) {
        // The last label, as every label a window does not tell, counts once
        // the printer closes its side after reading to the end.
        if (confirmed_ < written_) {
            if (!printerCounts_) windowCap_ = endBefore_;
            ::shutdown(fd_, SHUT_WR);
            finSent_ = true;
            drainSocket(printerCounts_);
        }
        finished_ = true;
    }
    if (kind_ == Kind::serial || kind_ == Kind::fifo) drainQueue();
    confirmed_ = written_;
    release();
}

std::optional<long long> DescriptorPrinter::queuedNow() {
    int queued = 0;
    switch (kind_) {
    case Kind::serial:
    case Kind::socket:
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return std::nullopt;
        // The connection's end (FIN) counts as one byte of the queue.
        if (kind_ == Kind::socket && finSent_ && queued > 0) --queued;
        return queued;
    case Kind::fifo:
        if (ioctl(fd_, FIONREAD, &queued) != 0) return std::nullopt;
        return queued;
    case Kind::device:
    case Kind::file: return 0;
    }
    return std::nullopt;
}

uint64_t DescriptorPrinter::bytesTaken() {
    if (fd_ < 0) return kept_.value_or(0);
    uint64_t taken = confirmed_;
    switch (kind_) {
    case Kind::file:
    case Kind::device: taken = written_; break;
    case Kind::serial:
    case Kind::fifo:
        if (const auto queued = queuedNow()) taken = std::max(confirmed_, bytesTakenOf(written_, *queued));
        break;
    case Kind::socket:
        lookAtReading();
        taken = std::max(confirmed_, std::min(reading_.read(), windowCap_));
        break;
    }
    return taken;
}

uint64_t DescriptorPrinter::bytesReached() {
    if (fd_ < 0) return keptReached_;
    // A serial line that cannot tell its queue any more may have sent any of it.
    if (kind_ == Kind::serial && !queuedNow()) return written_;
    // Whatever went into a connection may have reached the printer.
    if (kind_ == Kind::socket) return written_;
    return bytesTaken();
}

void DescriptorPrinter::failWrite(int error) {
    switch (kind_) {
    case Kind::file:
        if (error == ENOSPC || error == EDQUOT) fail(err::diskFull, pos::printerWrite, "the disk is full");
        if (error == EFBIG) {
            fail(err::diskFull, pos::printerWrite, "the file has reached the size limit of this session (ulimit -f)");
        }
        fail(err::deviceIoError, pos::printerWrite, "cannot write the file: " + systemWords(error));
    case Kind::fifo:
        if (error == EPIPE) fail(err::deviceIoError, pos::printerWrite, "the program reading the FIFO has stopped");
        break;
    case Kind::socket:
        if (error == ECONNRESET) fail(err::deviceIoError, pos::printerWrite, "the printer reset the connection");
        if (error == EPIPE) fail(err::deviceIoError, pos::printerWrite, "the printer has closed the connection");
        if (error == ETIMEDOUT || error == EHOSTUNREACH || error == ENETUNREACH) {
            fail(err::deviceIoError, pos::printerWrite, "the printer no longer answers on the network");
        }
        break;
    case Kind::serial:
        if (error == EIO) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) failHungUp();
        }
        [[fallthrough]];
    case Kind::device:
        if (error == ENOSPC) fail(err::outOfPaper, pos::printerWrite, "the printer is out of paper");
        if (error == ENODEV || error == ENXIO) {
            fail(err::deviceIoError, pos::printerWrite, "the printer was unplugged or switched off");
        }
        if (error == EIO) fail(err::deviceIoError, pos::printerWrite, "the printer reports an error (off line?)");
        break;
    }
    if (error == EIO || error == EPIPE || error == ENXIO || error == ENODEV || error == ECONNRESET) {
        fail(err::deviceIoError, pos::printerWrite, "cannot write: " + systemWords(error));
    }
    fail(err::deviceFault, pos::printerWrite, "the printer refuses the bytes: " + systemWords(error));
}

void DescriptorPrinter::failHungUp() {
    fail(err::deviceIoError, pos::printerHangUp,
         kind_ == Kind::serial ? "the serial line was hung up (printer switched off or cable pulled?)"
                               : "the printer was unplugged or switched off");
}

void DescriptorPrinter::waitWritable(PrinterClock::time_point lastProgress) {
    if (PrinterClock::now() - lastProgress >= stallBeforeStatus) {
        if (const int fault = deviceStatusFault()) {
            fail(fault, pos::printerStatus,
                 fault == err::outOfPaper ? "the printer reports it is out of paper"
                                          : "the printer reports it is off line or has an error");
        }
    }
    if (run_.timeout.expired(lastProgress)) {
        fail(err::deviceTimeout, pos::printerTimeout,
             "the printer took no byte for " + run_.timeout.spelled() + tookNothing);
    }
    if (run_.stopAsked(lastProgress))
        fail(err::deviceIoError, pos::printerStopped, "the wait for the printer was stopped");
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(run_.timeout.waitFrom(lastProgress, waitSlice).count()));
    if (ready > 0 && (p.revents & POLLHUP) && (kind_ == Kind::device || kind_ == Kind::serial)) failHungUp();
    // POLLERR on a FIFO or a connection: the next write tells what it is.
}

void DescriptorPrinter::drainDevice(PrinterClock::time_point lastProgress) {
    // The USB printer driver accepts a block before the printer has it; wait
    // until the last block is through, so that its fault belongs to this label.
    for (;;) {
        pollfd p{fd_, POLLOUT, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (p.revents & POLLNVAL)) return;
        if (p.revents & POLLHUP) failHungUp();
        if (p.revents & POLLOUT) return;
        waitWritable(lastProgress);
    }
}

void DescriptorPrinter::failOnBrokenPeer(short revents) {
    if (kind_ == Kind::socket && (revents & (POLLERR | POLLHUP))) {
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
        // Both sides closed without an error, the end of this side sent:
        // the printer's clean close, which drainSocket reads as such.
        if (error == 0 && finSent_) return;
        failWrite(error != 0 ? error : EPIPE);
    }
    if (kind_ == Kind::fifo && (revents & POLLERR)) failWrite(EPIPE);
    if (kind_ == Kind::serial && (revents & POLLHUP)) failHungUp();
}

void DescriptorPrinter::drainQueue() {
    auto lastProgress = PrinterClock::now();
    long long before = -1;
    std::chrono::microseconds pause = firstQueuePause;
    for (;;) {
        const auto queued = queuedNow();
        if (!queued || *queued <= 0) return;
        if (*queued != before) {
            before = *queued;
            lastProgress = PrinterClock::now();
        }
        waitForProgress(lastProgress, pause);
    }
}

bool DescriptorPrinter::lookAtReading() {
    int queued = 0;
    if (kind_ == Kind::fifo) {
        // What the reader has read is exact: the pipe's unread bytes are not.
        if (fd_ < 0 || ioctl(fd_, FIONREAD, &queued) != 0) return false;
        const uint64_t before = reading_.read();
        reading_.lookAtExactReading(bytesTakenOf(written_, queued));
        if (reading_.read() == before) return false;
        lastRead_ = PrinterClock::now();
        return true;
    }
    if (fd_ < 0 || ioctl(fd_, TIOCOUTQ, &queued) != 0) return false;
    // The connection's end (FIN) counts as one byte of the queue.
    if (finSent_ && queued > 0) --queued;
    // The queue first, then the window: a window newer than the count of
    // acknowledged bytes can only place the edge short of where it is.
    const ConnectionWindow connection = connectionWindow(fd_);
    if (!connection.open) return false;
    const uint64_t before = reading_.read(), acknowledgedBefore = reading_.acknowledged();
    const uint64_t acknowledged = bytesTakenOf(written_, queued);
    if (connection.window)
        reading_.look(acknowledged, *connection.window);
    else
        reading_.lookWithoutWindow(acknowledged);
    // While bytes stream in, the window seldom opens wide: a buffer that
    // keeps taking bytes is being read as well (the next label waits for
    // the last one to be read, so a printer that stops reading soon stops
    // taking), and that is progress for the time-out.
    if (reading_.acknowledged() > acknowledgedBefore) lastRead_ = PrinterClock::now();
    if (reading_.read() == before) return false;
    lastRead_ = PrinterClock::now();
    return true;
}

void DescriptorPrinter::waitForProgress(PrinterClock::time_point lastProgress, std::chrono::microseconds& pause) {
    pollfd p{fd_, 0, 0};
    if (::poll(&p, 1, 0) > 0) failOnBrokenPeer(p.revents);
    if (run_.timeout.expired(lastProgress)) {
        fail(err::deviceTimeout, pos::printerTimeout,
             "the printer took no byte for " + run_.timeout.spelled() + tookNothing);
    }
    if (run_.stopAsked(lastProgress))
        fail(err::deviceIoError, pos::printerStopped, "the wait for the printer was stopped");
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, refusedWritePause);
}

size_t DescriptorPrinter::allowanceNow(size_t wanted) {
    std::chrono::microseconds pause = firstQueuePause;
    const auto waitStarted = PrinterClock::now();
    for (;;) {
        if (lookAtReading()) pause = firstQueuePause;
        if (confirmed_ >= lastEnd_ || reading_.read() >= lastEnd_) return wanted;
        // A printer that counts its labels itself paces the run by its
        // answers where its window tells nothing.
        if (kind_ == Kind::socket && printerCounts_ && reading_.silent()) return wanted;
        if (kind_ == Kind::socket && !printerCounts_ &&
            (confirmsByClose_ || reading_.silent() ||
             (reading_.acknowledged() >= written_ && !reading_.tellsReads()))) {
            // A window that tells nothing of the printer's reads: the label
            // before is confirmed by ending its connection. Pieces of this
            // label already sent, it goes whole first, and the connection
            // ends after it, confirming both.
            if (written_ == lastEnd_ && !lastLabelSent_) confirmByClose();
            return wanted;
        }
        if (kind_ == Kind::socket && reading_.acknowledged() >= written_ &&
            PrinterClock::now() - waitStarted >= windowSilence) {
            // The label before is taken but not known to be read. A stack
            // tells of its reads by opening its window once enough of its
            // buffer is free (a segment, or half the buffer, as Linux does);
            // one silent for a quarter of a second with everything taken
            // may never tell of a short label: the run's labels are
            // confirmed by their connection's close from here on, beginning
            // with the label before, on a label's boundary. A printer that
            // counts its labels itself is paced by its answers instead.
            if (printerCounts_) return wanted;
            confirmsByClose_ = true;
            if (!lastLabelSent_) confirmByClose();
            return wanted;
        }
        waitForProgress(lastRead_, pause);
    }
}

void DescriptorPrinter::drainSocket(bool windowMayTell) {
    std::chrono::microseconds pause = firstQueuePause;
    for (;;) {
        if (lookAtReading()) pause = firstQueuePause;
        if (windowMayTell && reading_.read() >= written_) return;
        // A printer closes its side once it has read everything (one that
        // closes with bytes unread resets the connection instead).
        uint8_t scratch[512];
        ssize_t n = 0;
        while ((n = ::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT)) > 0) {}
        int queued = 0;
        const bool queueTold = ioctl(fd_, TIOCOUTQ, &queued) == 0;
        if (n == 0 && queueTold && queued == 0) return;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) failWrite(errno);
        // Everything taken but the connection kept open: what the printer
        // read cannot be told.
        if (queueTold && queued <= 1 && run_.timeout.expired(lastRead_)) {
            fail(err::deviceTimeout, pos::printerTimeout,
                 "the printer took every byte but has not closed the connection for " + run_.timeout.spelled() +
                     ", which would tell that it read them" + tookNothing);
        }
        waitForProgress(lastRead_, pause);
    }
}

void DescriptorPrinter::confirmByClose() {
    ::shutdown(fd_, SHUT_WR);
    finSent_ = true;
    drainSocket(false);
    // Closed cleanly after reading to the end: everything sent is read. The
    // next label goes on a connection of its own; while it is opened (a
    // fault there included) the count stands at what is confirmed.
    confirmed_ = written_;
    kept_ = confirmed_;
    keptReached_ = confirmed_;
    const int ended = fd_;
    fd_ = -1;
    ::close(ended);
    fd_ = reconnect_();
    kept_.reset();
    reading_ = PrinterWindowReading{};
    finSent_ = false;
    lastRead_ = PrinterClock::now();
    lookAtReading();  // the new connection's window before its first byte
}

bool DescriptorPrinter::answers() const {
    if (kind_ == Kind::socket) return true;
    if (kind_ != Kind::device && kind_ != Kind::serial) return false;
    // A device opened for writing alone cannot be read back.
    const int mode = fcntl(fd_, F_GETFL);
    return mode >= 0 && (mode & O_ACCMODE) != O_WRONLY;
}

std::optional<std::string> DescriptorPrinter::readAnswer(std::chrono::milliseconds wait,
                                                         const std::function<bool(std::string_view)>& whole) {
    if (!answers()) return std::nullopt;
    const auto started = PrinterClock::now();
    const auto deadline = started + wait;
    std::string answer;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - PrinterClock::now());
        if (left.count() <= 0) return std::nullopt;
        if (run_.stopAsked(started))
            fail(err::deviceIoError, pos::printerStopped, "the wait for the printer was stopped");
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 200)) + 1);
        if (ready < 0 && errno != EINTR) return std::nullopt;
        if (ready <= 0) continue;
        if (kind_ == Kind::serial && (p.revents & POLLHUP)) failHungUp();
        if (!(p.revents & POLLIN)) {
            failOnBrokenPeer(p.revents);
            return std::nullopt;
        }
        char piece[512];
        const ssize_t n = ::read(fd_, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A driver without poll support (the parallel lp driver) says
            // "readable" at once: pause instead of spinning.
            std::this_thread::sleep_for(refusedWritePause);
            continue;
        }
        if (n <= 0) {
            // A serial line ends its reads only when it hangs up; a
            // connection the printer closed, or a device without a back
            // channel, just ends.
            if (kind_ == Kind::serial && (n == 0 || errno == EIO)) failHungUp();
            return std::nullopt;
        }
        answer.append(piece, static_cast<size_t>(n));
        if (whole(answer)) return answer;
        // A device that reads back without end (/dev/zero) sends no answer.
        if (answer.size() > longestAnswer) return std::nullopt;
    }
}

std::optional<std::string> DescriptorPrinter::deviceId() {
    // Every driver is asked: one that does not know the request (a serial
    // port, a pseudo-terminal, a file system) refuses it (ENOTTY).
    if (kind_ == Kind::socket) return std::nullopt;
    // usblp's LPIOC_GET_DEVICE_ID(len), which no header of the system names.
    constexpr unsigned idBytes = 1024;
    char id[idBytes] = {};
    if (ioctl(fd_, _IOC(_IOC_READ, 'P', 1, idBytes), id) < 0) return std::nullopt;
    return std::string(id, idBytes);
}

int DescriptorPrinter::deviceStatusFault() {
    if (!statusAnswers_) return 0;
    int status = 0;
    if (ioctl(fd_, LPGETSTATUS, &status) != 0) {
        if (errno == ENODEV) return err::deviceIoError;
        statusAnswers_ = false;  // not a printer driver (ENOTTY) or no answer
        return 0;
    }
    if (status & LP_POUTPA) return err::outOfPaper;
    if (!(status & LP_PSELECD) || !(status & LP_PERRORP)) return err::deviceIoError;
    return 0;
}

void DescriptorPrinter::fail(int errorNumber, long position, const std::string& reason) {
    if (kind_ == Kind::file) {
        // Back to the last label it holds whole, never past what the run
        // wrote: someone else may have cut the file.
        const off_t keep = fileStart_ + static_cast<off_t>(wholeEnd_);
        struct stat info {};
        if (fstat(fd_, &info) == 0 && info.st_size > keep && ftruncate(fd_, keep) != 0) {
            // The file keeps the broken label; nothing more can be done.
        }
        written_ = wholeEnd_;
        openEnds_.clear();
    }
    release();
    raisePrinterFault(errorNumber, position, run_.name, reason);
}

}  // namespace tav
