// A 999-label run of a 49-character code at size 5 (about 19.7 MB) through
// the Linux printer port, every run a printer session of its own, next to a
// plain copy of the same bytes to the same place: a capture file (also dd
// copying them on the same file system), a FIFO and a local socket with a
// reader that takes everything, and /dev/null.
//
//   build/bench/print_run_bench [--benchmark_filter=...]
//
// The figures are printed, not checked. The goal: the print run into a
// capture file no slower than dd copying the same bytes in 64 KiB blocks to
// the same file system (the run gathers whole labels into writes of 64 KiB).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/linux/printer/linux_printer_port.h"
#include "screens/session.h"
#include "screens/steps.h"

extern char** environ;

namespace tav {
namespace {

namespace fs = std::filesystem;

constexpr int labelCount = 999;
constexpr size_t copyBlock = 64 * 1024;                                               // as dd bs=64K
const std::string productCode = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-. $/+%ABCDEF";  // 49 characters

// The headless machine with the real printer port in place of the recording one.
class BenchPlatform : public HeadlessPlatform {
public:
    explicit BenchPlatform(const std::string& destination) : port(destination, 20) {}
    PrinterPort& printer() override { return port; }
    LinuxPrinterPort port;
};

void prepare(Session& session) {
    session.code39.loadCode39Table();
    session.request.productCode = productCode;
    session.request.textLine = "DESCRIPTION OF THE PRODUCT   12.95";
    session.request.labelCount = labelCount;
    session.options.barCodeSize = 5;
    session.options.withoutBarCodes = false;
}

void printWholeRun(Session& session) {
    Step step = printLabelRun(session);
    step = step.run(session);  // every label, delivered one by one, then the printer released
    benchmark::DoNotOptimize(step);
}

// The bytes of the whole run, as the recording printer collects them.
const std::vector<uint8_t>& runBytes() {
    static const std::vector<uint8_t> bytes = [] {
        HeadlessPlatform platform;
        Session s(platform);
        prepare(s);
        printWholeRun(s);
        return platform.printerDevice.delivered;
    }();
    return bytes;
}

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("tavomire-bench-" + std::to_string(getpid()) + "-" + name);
}

// Takes everything written to a FIFO or sent over loopback connections, on a
// thread of its own, as a printer that never holds anything up.
class Sink {
public:
    enum class Kind { fifo, socket };
    explicit Sink(Kind kind) : kind_(kind) {
        if (kind == Kind::fifo) {
            path_ = scratch("fifo");
            mkfifo(path_.c_str(), 0600);
            fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);  // a reader that is always there
            fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
            destination = path_.string();
        } else {
            fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
            socklen_t length = sizeof address;
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
            ::listen(fd_, 4);
            destination = "socket://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
            port = ntohs(address.sin_port);
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Sink() {
        stopping_ = true;
        thread_.join();
        ::close(fd_);
        if (!path_.empty()) fs::remove(path_);
    }
    std::string destination;
    uint16_t port = 0;

private:
    void drain(int fd) {
        std::vector<char> buffer(1 << 20);
        while (!stopping_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n == 0) return;  // a connection ended
        }
    }
    void run() {
        if (kind_ == Kind::fifo) return drain(fd_);
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int connection = ::accept(fd_, nullptr, nullptr);
            if (connection < 0) continue;
            drain(connection);
            ::close(connection);
        }
    }
    Kind kind_;
    fs::path path_;
    int fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

void countBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * runBytes().size()));
    state.counters["MB"] = static_cast<double>(runBytes().size()) / 1e6;
}

void printRunTo(benchmark::State& state, const std::string& destination, bool freshFile) {
    for (auto _ : state) {
        state.PauseTiming();
        if (freshFile) fs::remove(destination);
        BenchPlatform platform(destination);
        Session s(platform);
        prepare(s);
        state.ResumeTiming();
        printWholeRun(s);
    }
    if (freshFile) fs::remove(destination);
    countBytes(state);
}

// The same bytes with write() in blocks of 64 KiB, to a descriptor opened
// the same way for each copy.
void plainCopyTo(benchmark::State& state, const std::function<int()>& open, bool freshFile = false,
                 const std::string& file = {}) {
    const std::vector<uint8_t>& bytes = runBytes();
    for (auto _ : state) {
        state.PauseTiming();
        if (freshFile) fs::remove(file);
        state.ResumeTiming();
        const int fd = open();
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, std::min(copyBlock, bytes.size() - at));
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        ::close(fd);
    }
    if (freshFile) fs::remove(file);
    countBytes(state);
}

void printRunFile(benchmark::State& state) { printRunTo(state, scratch("capture.prn").string(), true); }

void plainCopyFile(benchmark::State& state) {
    const std::string file = scratch("copy.prn").string();
    plainCopyTo(
        state, [&] { return ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); }, true, file);
}

// dd itself, from a file of the run's bytes to a new file beside it, in
// blocks of 64 KiB, or of one label each (the print run's own writes).
void ddFile(benchmark::State& state, bool labelBlocks) {
    const fs::path input = scratch("run.prn"), output = scratch("dd.prn");
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(runBytes().data()), static_cast<std::streamsize>(runBytes().size()));
    const std::string in = "if=" + input.string(), out = "of=" + output.string();
    const std::string block = labelBlocks ? "bs=" + std::to_string((runBytes().size() - 2) / labelCount) : "bs=64K";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(output);
        state.ResumeTiming();
        char* argv[] = {const_cast<char*>("dd"),          const_cast<char*>(in.c_str()),
                        const_cast<char*>(out.c_str()),   const_cast<char*>(block.c_str()),
                        const_cast<char*>("status=none"), nullptr};
        pid_t child = 0;
        if (posix_spawnp(&child, "dd", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("dd cannot be started");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    fs::remove(input);
    fs::remove(output);
    countBytes(state);
}

void printRunNull(benchmark::State& state) { printRunTo(state, "/dev/null", false); }

void plainCopyNull(benchmark::State& state) {
    plainCopyTo(state, [] { return ::open("/dev/null", O_WRONLY | O_CLOEXEC); });
}

void printRunFifo(benchmark::State& state) {
    Sink sink(Sink::Kind::fifo);
    printRunTo(state, sink.destination, false);
}

void plainCopyFifo(benchmark::State& state) {
    Sink sink(Sink::Kind::fifo);
    plainCopyTo(state, [&] { return ::open(sink.destination.c_str(), O_WRONLY | O_CLOEXEC); });
}

void printRunSocket(benchmark::State& state) {
    Sink sink(Sink::Kind::socket);
    printRunTo(state, sink.destination, false);
}

void plainCopySocket(benchmark::State& state) {
    Sink sink(Sink::Kind::socket);
    plainCopyTo(state, [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(sink.port);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        return fd;
    });
}

BENCHMARK(printRunFile)->Name("printRun/file")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plainCopyFile)->Name("plainCopy/file")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ddFile, file, false)->Name("dd/file")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ddFile, fileLabelBlocks, true)
    ->Name("dd/fileLabelBlocks")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(printRunFifo)->Name("printRun/fifo")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plainCopyFifo)->Name("plainCopy/fifo")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(printRunSocket)->Name("printRun/socket")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plainCopySocket)->Name("plainCopy/socket")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(printRunNull)->Name("printRun/devNull")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plainCopyNull)->Name("plainCopy/devNull")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tav

BENCHMARK_MAIN();
