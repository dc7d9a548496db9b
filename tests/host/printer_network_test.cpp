// The printer channel to a network printer's raw port (socket://), against
// a real listener on the loopback: whole runs, one connection a run (one a
// label where the window tells nothing), a refused connection and Retry, a
// printer that stops reading.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/host/printer_test_support.h"

namespace tav::test {
namespace {

// A listener on a free loopback port. It accepts connections one after the
// other and keeps what each one sent; with `reads` false it accepts and then
// reads nothing. Its receive buffer is small, or with `smallBuffer` false
// the one the kernel tunes itself as data comes.
class Listener {
public:
    explicit Listener(bool reads = true, bool smallBuffer = true) : reads_(reads) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        int small = 4096;
        if (smallBuffer) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        EXPECT_EQ(::listen(fd_, 4), 0);
        thread_ = std::thread([this] { run(); });
    }
    ~Listener() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    // What each connection sent, once `count` connections have ended.
    std::vector<Bytes> connections(size_t count) {
        for (int i = 0; i < 1000 && finished_.load() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return received_;
    }
    uint16_t port = 0;

private:
    void run() {
        while (!stopping_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            Bytes data;
            if (reads_) {
                uint8_t buffer[4096];
                ssize_t n;
                while ((n = ::read(c, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
            } else {
                while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Kept before the close, which tells the program it read them.
            received_.push_back(std::move(data));
            ++finished_;
            ::close(c);
        }
    }
    int fd_;
    bool reads_;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> finished_{0};
    std::vector<Bytes> received_;
    std::thread thread_;
};

std::string socketAt(uint16_t port) { return "socket://127.0.0.1:" + std::to_string(port); }

// Each run on its own: one connection, or one a label where the window
// does not tell of the printer's reads, never a connection across two runs.
TEST(NetworkPrinter, EveryRunHasItsOwnConnectionsWithExactlyItsBytes) {
    Listener printer;
    LinuxPrinterPort port(socketAt(printer.port), 20);
    const Bytes big = everyByteValue(300000);
    printRun(port, {big, bytesOf("last")});
    printRun(port, {bytesOf("second")});
    // Every connection ended before its run did.
    std::vector<Bytes> runs(1);
    for (const Bytes& connection : printer.connections(2)) {
        if (runs.back().size() > big.size()) runs.emplace_back();
        runs.back().insert(runs.back().end(), connection.begin(), connection.end());
    }
    Bytes first = big;
    first.insert(first.end(), {'l', 'a', 's', 't'});
    EXPECT_EQ(runs, (std::vector<Bytes>{first, bytesOf("second")}));
}

// A label short against the buffer, whose read the window never tells: the
// run goes on a label a connection, each label whole.
TEST(NetworkPrinter, ShortLabelsAgainstASmallBufferGetAConnectionEach) {
    Listener printer;
    LinuxPrinterPort port(socketAt(printer.port), 20);
    printRun(port, {bytesOf("first "), bytesOf("next "), bytesOf("last")});
    EXPECT_EQ(port.labelsTaken(), 3);
    EXPECT_EQ(printer.connections(3), (std::vector<Bytes>{bytesOf("first "), bytesOf("next "), bytesOf("last")}));
}

TEST(NetworkPrinter, APrinterWhoseWindowTellsNothingGetsAConnectionALabel) {
    // The kernel's own buffer widens its window as the labels come: each
    // label ends its connection, and counts once the printer has closed it.
    Listener printer(true, false);
    LinuxPrinterPort port(socketAt(printer.port), 20);
    const Bytes big = everyByteValue(300000);
    printRun(port, {bytesOf("first "), big, bytesOf("last")});
    EXPECT_EQ(port.labelsTaken(), 3);
    EXPECT_EQ(printer.connections(3), (std::vector<Bytes>{bytesOf("first "), big, bytesOf("last")}));
}

TEST(NetworkPrinter, ARefusedConnectionIsAnIoErrorAndRetryConnectsOnceItListens) {
    uint16_t free = 0;
    {
        Listener probe;  // a port that was free a moment ago
        free = probe.port;
    }
    LinuxPrinterPort port(socketAt(free), 20);
    const Fault f = faultOf([&] { port.beginRun("t"); });
    EXPECT_EQ(f.number, err::deviceIoError);
    EXPECT_EQ(f.cause, socketAt(free) + ": connection refused: nothing listens on port " + std::to_string(free) +
                           " (is the printer on?)");
    Listener printer;
    LinuxPrinterPort later(socketAt(printer.port), 20);
    printRun(later, {bytesOf("label")});
    EXPECT_EQ(printer.connections(1), std::vector<Bytes>{bytesOf("label")});
}

TEST(NetworkPrinter, APrinterThatStopsReadingIsATimeOut) {
    Listener printer(false);
    LinuxPrinterPort port(socketAt(printer.port), 0.3);
    const Fault f = faultOf([&] { printRun(port, {everyByteValue(8 << 20)}); });
    EXPECT_EQ(f.number, err::deviceTimeout);
    EXPECT_NE(f.cause.find("took no byte for 0.3 seconds"), std::string::npos) << f.cause;
}

TEST(NetworkPrinter, AnUnknownHostSaysSo) {
    LinuxPrinterPort port("socket://no-such-printer.invalid", 2);
    const Fault f = faultOf([&] { port.beginRun("t"); });
    EXPECT_EQ(f.number, err::deviceIoError);
    EXPECT_EQ(f.cause.rfind("socket://no-such-printer.invalid: ", 0), 0u) << f.cause;
}

}  // namespace
}  // namespace tav::test
