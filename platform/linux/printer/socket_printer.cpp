// A network printer's raw port (AppSocket): one TCP connection a run, or one
// a label where the printer's window does not tell what it has read (see
// descriptor_printer.h), each connected and written without blocking against
// the run's deadline, the later ones to the address the first reached. The
// printer queues or refuses other runs on its own, so nothing is locked here.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "base/program_error.h"
#include "platform/linux/printer/descriptor_printer.h"
#include "platform/linux/printer/host_lookup.h"
#include "platform/linux/printer/socket_window.h"

namespace tav {

namespace {

// The longest sleep in one poll, so that a stop request is looked at about ten times a second even
// when the run has no time-out.
constexpr auto connectSlice = std::chrono::milliseconds(100);

std::string connectWords(int error, uint16_t port) {
    switch (error) {
    case ECONNREFUSED:
        return "connection refused: nothing listens on port " + std::to_string(port) + " (is the printer on?)";
    case ETIMEDOUT: return "the printer does not answer (is it switched on and on the network?)";
    case EHOSTUNREACH:
    case ENETUNREACH: return "the printer cannot be reached on the network";
    default: return "cannot connect: " + systemWords(error);
    }
}

// Connects without blocking; the socket, or -1 with errno set.
int connectBefore(const addrinfo& address, const PrinterRun& run) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) return -1;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return fd;
    if (errno != EINPROGRESS) {
        // close may overwrite errno, which the caller reads as the cause.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // The clock starts anew for each address, so a host with three silent addresses can take three
    // time-outs.
    const auto started = PrinterClock::now();
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(run.timeout.waitFrom(started, connectSlice).count()));
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            // Readiness only means that the attempt is over; SO_ERROR tells how, 0 for connected
            // or, say, ECONNREFUSED for a refusal.
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0) return fd;
            ::close(fd);
            errno = error;
            return -1;
        }
        // Checked after the poll, so the last wait, which waitFrom cuts to the time left, can
        // still end in a connection.
        if (run.timeout.expired(started)) break;
        if (run.stopAsked(started)) {
            ::close(fd);
            // Raises instead of returning -1, after which the caller would go on to the next
            // address. The socket is a bare descriptor here, so it has to be closed first.
            raiseWaitStopped(run.name);
        }
    }
    ::close(fd);
    errno = ETIMEDOUT;
    return -1;
}

}  // namespace

std::unique_ptr<PrinterLink> openSocketPrinter(const std::string& host, uint16_t port, const PrinterRun& run) {
    const AddressList addresses = lookUpHost(host, port, run);
    int fd = -1, error = EHOSTUNREACH;
    const addrinfo* reached = nullptr;
    for (const addrinfo* a = addresses.get(); a && fd < 0; a = a->ai_next) {
        fd = connectBefore(*a, run);
        if (fd < 0) error = errno;
        reached = a;
    }
    if (fd < 0) raisePrinterFault(err::deviceIoError, pos::printerConnect, run.name, connectWords(error, port));
    probeWhenIdle(fd);
    auto printer = std::make_unique<DescriptorPrinter>(fd, DescriptorPrinter::Kind::socket, run);
    // The address is kept, so that the next connection needs no lookup.
    auto address = std::make_shared<sockaddr_storage>();
    std::memcpy(address.get(), reached->ai_addr, reached->ai_addrlen);
    addrinfo again = *reached;
    again.ai_next = nullptr;
    again.ai_canonname = nullptr;
    printer->reconnectsWith([address, again, port, run]() mutable {
        again.ai_addr = reinterpret_cast<sockaddr*>(address.get());
        const int next = connectBefore(again, run);
        if (next < 0) raisePrinterFault(err::deviceIoError, pos::printerConnect, run.name, connectWords(errno, port));
        probeWhenIdle(next);
        return next;
    });
    return printer;
}

}  // namespace tav
