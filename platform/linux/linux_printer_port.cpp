#include "platform/linux/linux_printer_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "base/program_error.h"

namespace tav {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Code positions of the port's failures (row 12 of the error screen).
enum : long {
    positionOpen = pos::printerOpen,
    positionWrite = pos::printerWrite,
    positionStatus = pos::printerStatus,
    positionTimeout = pos::printerTimeout,
    positionHangUp = pos::printerHangUp,
};

// After this long without progress the driver's status is consulted, so that
// paper out or off line shows at once instead of after the full time-out.
constexpr auto stallBeforeStatus = std::chrono::milliseconds(1000);
// Longest single wait, so that the status and the deadline are looked at often.
constexpr auto waitSlice = std::chrono::milliseconds(100);
// A driver without poll support (the parallel lp driver) reports "writable"
// at once; between refused writes we then sleep this long instead of spinning.
constexpr auto refusedWritePause = std::chrono::milliseconds(10);

void ignoreSigpipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

std::string describe(const std::string& destination, const char* what, int error) {
    return "printer " + destination + ": " + what + ": " + std::strerror(error);
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

LinuxPrinterPort::LinuxPrinterPort(std::string destination, double timeoutSeconds)
    : destination_(destination.empty() ? std::string("LPT1.PRN") : std::move(destination)),
      timeout_(std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0))) {
    ignoreSigpipe();
    buffer_.reserve(blockSize);
}

LinuxPrinterPort::~LinuxPrinterPort() {
    // Best effort: whatever is still collected goes out; a fault can no
    // longer be reported here.
    try {
        flush();
    } catch (const ProgramError&) {}
    closeDescriptor();
}

void LinuxPrinterPort::send(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    if (buffer_.size() + bytes.size() < blockSize) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return;
    }
    // A large piece goes out at once, together with what was collected
    // before it, without being copied.
    if (fd_ < 0) open();
    writeAll(buffer_, bytes);
    buffer_.clear();
}

void LinuxPrinterPort::finishLabel() { flush(); }

void LinuxPrinterPort::close() {
    flush();
    closeDescriptor();
}

void LinuxPrinterPort::flush() {
    if (buffer_.empty()) return;
    if (fd_ < 0) open();
    writeAll(buffer_, {});
    buffer_.clear();
}

void LinuxPrinterPort::open() {
    // A missing device node is never created as a file: under /dev it means
    // the printer is unplugged or switched off.
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_APPEND;
    int fd = ::open(destination_.c_str(), flags);
    if (fd < 0 && errno == ENOENT && !startsWith(destination_, "/dev/")) {
        fd = ::open(destination_.c_str(), flags | O_CREAT, 0666);
    }
    if (fd < 0) {
        int error = errno;
        buffer_.clear();
        if (error == ENOSPC || error == EDQUOT) {
            raiseError(err::diskFull, positionOpen, describe(destination_, "cannot create", error));
        }
        raiseError(err::deviceIoError, positionOpen, describe(destination_, "cannot open", error));
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode))) {
        ::close(fd);
        buffer_.clear();
        raiseError(err::deviceIoError, positionOpen, "printer " + destination_ + ": not a device, FIFO or file");
    }
    fd_ = fd;
    if (S_ISCHR(info.st_mode)) {
        kind_ = Kind::device;
    } else if (S_ISFIFO(info.st_mode)) {
        kind_ = Kind::fifo;
    } else {
        kind_ = Kind::file;
        // A file never blocks; plain blocking writes suit it.
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    statusAnswers_ = kind_ == Kind::device;
}

void LinuxPrinterPort::writeAll(std::span<const uint8_t> first, std::span<const uint8_t> second) {
    auto lastProgress = SteadyClock::now();
    int refusedInARow = 0;
    while (!first.empty() || !second.empty()) {
        struct iovec pieces[2];
        int count = 0;
        for (std::span<const uint8_t> piece : {first, second}) {
            if (piece.empty()) continue;
            pieces[count].iov_base = const_cast<uint8_t*>(piece.data());
            pieces[count].iov_len = piece.size();
            ++count;
        }
        ssize_t n = ::writev(fd_, pieces, count);
        if (n > 0) {
            size_t done = static_cast<size_t>(n);
            const size_t fromFirst = std::min(done, first.size());
            first = first.subspan(fromFirst);
            second = second.subspan(done - fromFirst);
            lastProgress = SteadyClock::now();
            refusedInARow = 0;
            continue;
        }
        int error = n == 0 ? EAGAIN : errno;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            if (++refusedInARow > 1) std::this_thread::sleep_for(refusedWritePause);
            waitWritable(lastProgress);
            continue;
        }
        fail(faultForWriteError(error), positionWrite, describe(destination_, "write failed", error));
    }
    if (kind_ == Kind::device) drain(lastProgress);
}

int LinuxPrinterPort::faultForWriteError(int error) const {
    if (kind_ == Kind::file) {
        if (error == ENOSPC || error == EDQUOT || error == EFBIG) return err::diskFull;
        return err::deviceIoError;
    }
    switch (error) {
    case ENOSPC: return err::outOfPaper;
    case EIO:
    case EPIPE:
    case ENXIO:
    case ENODEV:
    case ECONNRESET: return err::deviceIoError;
    default: return err::deviceFault;
    }
}

void LinuxPrinterPort::waitWritable(TimePoint lastProgress) {
    const auto now = SteadyClock::now();
    if (now - lastProgress >= stallBeforeStatus) {
        if (int fault = deviceStatusFault())
            fail(fault, positionStatus, "printer " + destination_ + ": status reports a fault");
    }
    const auto deadline = lastProgress + timeout_;
    if (now >= deadline) {
        fail(err::deviceTimeout, positionTimeout, "printer " + destination_ + ": no byte accepted in time");
    }
    auto slice = std::min<SteadyClock::duration>(deadline - now, waitSlice);
    struct pollfd p {
        fd_, POLLOUT, 0
    };
    int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count());
    int ready = ::poll(&p, 1, ms);
    if (ready > 0 && (p.revents & POLLHUP) && kind_ == Kind::device) {
        fail(err::deviceIoError, positionHangUp, "printer " + destination_ + ": device gone");
    }
    // POLLERR on a FIFO: the next write reports EPIPE.
}

void LinuxPrinterPort::drain(TimePoint lastProgress) {
    // The USB printer driver accepts a block before the printer has it; wait
    // until the last block is through, so that its fault belongs to this label.
    for (;;) {
        struct pollfd p {
            fd_, POLLOUT, 0
        };
        int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (p.revents & POLLNVAL)) return;
        if (p.revents & POLLHUP) fail(err::deviceIoError, positionHangUp, "printer " + destination_ + ": device gone");
        if (p.revents & POLLOUT) return;
        waitWritable(lastProgress);
    }
}

int LinuxPrinterPort::deviceStatusFault() {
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

void LinuxPrinterPort::fail(int errorNumber, long position, const std::string& what) {
    buffer_.clear();
    closeDescriptor();
    raiseError(errorNumber, position, what);
}

void LinuxPrinterPort::closeDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    kind_ = Kind::none;
}

}  // namespace tav
