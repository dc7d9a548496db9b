// The printer channel on Linux: capture files, FIFOs and character devices,
// and the error number of every fault.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "base/program_error.h"
#include "platform/linux/linux_printer_port.h"

namespace tav {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes everyByteValue(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
    return b;
}

Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The error number that the call raises, or 0.
template <typename F>
int faultOf(F&& f) {
    try {
        f();
    } catch (const ProgramError& e) {
        return e.errorNumber;
    }
    return 0;
}

class PrinterPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavomire-printer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Reads a FIFO on a thread of its own until `limit` bytes (or ten seconds),
// then closes it. With no writer connected a read finds nothing; it tries again.
class FifoReader {
public:
    FifoReader(const fs::path& path, size_t limit, bool reads = true) : limit_(limit) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(fd_, 0);
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        if (reads) thread_ = std::thread([this] { run(); });
    }
    ~FifoReader() { stop(); }
    Bytes stop() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return received_;
    }

private:
    void run() {
        uint8_t buffer[4096];
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (received_.size() < limit_ && std::chrono::steady_clock::now() < giveUp) {
            ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, limit_ - received_.size()));
            if (n < 0) break;
            if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            received_.insert(received_.end(), buffer, buffer + n);
        }
        ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    size_t limit_;
    Bytes received_;
    std::thread thread_;
};

TEST_F(PrinterPortTest, CaptureFileGetsEveryByteUnchangedAndEachRunAppends) {
    const fs::path file = dir / "capture.prn";
    const Bytes first = everyByteValue(200000), second = {13, 10, 26, 0, 255, 27, 50};
    {
        LinuxPrinterPort port(file.string(), 20);
        port.send(std::span(first.data(), 10));
        port.send(std::span(first.data() + 10, first.size() - 10));
        port.finishLabel();
        port.close();
    }
    {
        LinuxPrinterPort port(file.string(), 20);
        port.send(second);
        port.finishLabel();
    }
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(readFile(file), expected);
}

TEST_F(PrinterPortTest, EveryLabelIsInTheFileWhenFinishLabelReturns) {
    const fs::path file = dir / "capture.prn";
    LinuxPrinterPort port(file.string(), 20);
    for (int label = 1; label <= 3; ++label) {
        port.send("label " + std::to_string(label) + "\r\n");
        port.finishLabel();
        EXPECT_EQ(readFile(file).size(), 9u * static_cast<size_t>(label));
    }
}

TEST_F(PrinterPortTest, DefaultDestinationIsLpt1PrnInTheCurrentDirectory) {
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    {
        LinuxPrinterPort port("", 20);
        EXPECT_FALSE(fs::exists(dir / "LPT1.PRN"));  // opened at print time only
        port.send("x");
        port.finishLabel();
    }
    fs::current_path(before);
    EXPECT_EQ(readFile(dir / "LPT1.PRN"), Bytes{'x'});
}

TEST_F(PrinterPortTest, ADestinationThatCannotBeOpenedIsAnIoErrorUntilItCan) {
    const fs::path file = dir / "later" / "capture.prn";
    LinuxPrinterPort port(file.string(), 20);
    port.send("lost");
    EXPECT_EQ(faultOf([&] { port.finishLabel(); }), err::deviceIoError);
    fs::create_directory(dir / "later");
    port.send("label");
    port.finishLabel();
    EXPECT_EQ(readFile(file), (Bytes{'l', 'a', 'b', 'e', 'l'}));
}

TEST_F(PrinterPortTest, AMissingDeviceNodeIsNeverCreated) {
    const std::string node = "/dev/tavomire-no-such-printer-" + std::to_string(getpid());
    LinuxPrinterPort port(node, 20);
    port.send("x");
    EXPECT_EQ(faultOf([&] { port.finishLabel(); }), err::deviceIoError);
    EXPECT_FALSE(fs::exists(node));
}

TEST_F(PrinterPortTest, ADirectoryIsNoPrinter) {
    LinuxPrinterPort port(dir.string(), 20);
    port.send("x");
    EXPECT_EQ(faultOf([&] { port.finishLabel(); }), err::deviceIoError);
}

TEST_F(PrinterPortTest, DevNullTakesEverything) {
    LinuxPrinterPort port("/dev/null", 20);
    const Bytes big = everyByteValue(1 << 20);
    port.send(big);
    port.finishLabel();
    port.close();
}

TEST_F(PrinterPortTest, DevFullIsADeviceOutOfPaper) {
    LinuxPrinterPort port("/dev/full", 20);
    port.send("x");
    EXPECT_EQ(faultOf([&] { port.finishLabel(); }), err::outOfPaper);
    // The bytes of the failed label are dropped: the next one fails afresh.
    port.send("y");
    EXPECT_EQ(faultOf([&] { port.finishLabel(); }), err::outOfPaper);
}

TEST_F(PrinterPortTest, AFullDiskUnderACaptureFileIsDiskFull) {
    // The file size limit stands in for a full disk, in a child process.
    const fs::path file = dir / "capture.prn";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            1000, 1000
        };
        setrlimit(RLIMIT_FSIZE, &limit);
        LinuxPrinterPort port(file.string(), 20);
        port.send(Bytes(5000, 0xFF));
        _exit(faultOf([&] { port.finishLabel(); }));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), err::diskFull);
}

TEST_F(PrinterPortTest, FifoReaderGetsTheBytesInOrder) {
    const fs::path fifo = dir / "printer";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Bytes data = everyByteValue(300000);
    FifoReader reader(fifo, data.size());
    {
        LinuxPrinterPort port(fifo.string(), 20);
        for (size_t at = 0; at < data.size(); at += 30000) {
            port.send(std::span(data.data() + at, 30000));
            port.finishLabel();
        }
        port.close();
    }
    EXPECT_EQ(reader.stop(), data);
}

TEST_F(PrinterPortTest, FifoWithoutReaderIsAnIoErrorAndRetryFindsTheReader) {
    const fs::path fifo = dir / "printer";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    LinuxPrinterPort port(fifo.string(), 20);
    port.send("first try");
    EXPECT_EQ(faultOf([&] { port.finishLabel(); }), err::deviceIoError);
    FifoReader reader(fifo, 5);
    port.send("again");
    port.finishLabel();
    port.close();
    EXPECT_EQ(reader.stop(), (Bytes{'a', 'g', 'a', 'i', 'n'}));
}

TEST_F(PrinterPortTest, AReaderThatGoesAwayMidRunIsAnIoErrorNotASignal) {
    const fs::path fifo = dir / "printer";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FifoReader reader(fifo, 50000);
    LinuxPrinterPort port(fifo.string(), 20);
    const Bytes label = everyByteValue(20000);
    int fault = 0;
    for (int i = 0; i < 1000 && fault == 0; ++i) {
        fault = faultOf([&] {
            port.send(label);
            port.finishLabel();
        });
    }
    EXPECT_EQ(fault, err::deviceIoError);
}

TEST_F(PrinterPortTest, AReaderThatTakesNothingIsATimeOut) {
    const fs::path fifo = dir / "printer";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FifoReader reader(fifo, 0, false);
    LinuxPrinterPort port(fifo.string(), 0.2);
    // A large label is written while it is sent: the fault may come from either.
    EXPECT_EQ(faultOf([&] {
                  port.send(everyByteValue(1 << 20));
                  port.finishLabel();
              }),
              err::deviceTimeout);
}

}  // namespace
}  // namespace tav
