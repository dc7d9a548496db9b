// A 999-label run of a 49-character code at size 5 (about 19 MB) through the
// Linux printer port into a capture file and into /dev/null, next to a plain
// buffered write of the same bytes in the same label-sized pieces.
//
//   build/bench/print_run_bench [--benchmark_filter=...]
//
// The figures are printed, not checked. The goal: the print run within twice
// the time of the plain write.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/linux/linux_printer_port.h"
#include "screens/session.h"
#include "screens/steps.h"

namespace tav {
namespace {

constexpr int labelCount = 999;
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

// The bytes of the whole run, as the recording printer collects them.
const std::vector<uint8_t>& runBytes() {
    static const std::vector<uint8_t> bytes = [] {
        HeadlessPlatform platform;
        Session s(platform);
        prepare(s);
        Step step = printLabelRun(s);
        step.run(s);
        return platform.printerDevice.delivered;
    }();
    return bytes;
}

std::string destinationFor(const std::string& kind) {
    if (kind == "null") return "/dev/null";
    return (std::filesystem::temp_directory_path() / ("tavomire-bench-" + std::to_string(getpid()) + ".prn")).string();
}

void printRun(benchmark::State& state, const std::string& kind) {
    const std::string destination = destinationFor(kind);
    for (auto _ : state) {
        state.PauseTiming();
        if (kind == "file") std::filesystem::remove(destination);
        BenchPlatform platform(destination);
        Session s(platform);
        prepare(s);
        state.ResumeTiming();
        Step step = printLabelRun(s);
        step = step.run(s);  // every label, delivered one by one
        benchmark::DoNotOptimize(step);
    }
    if (kind == "file") std::filesystem::remove(destination);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * runBytes().size()));
    state.counters["MB"] = static_cast<double>(runBytes().size()) / 1e6;
}

void plainWrite(benchmark::State& state, const std::string& kind) {
    const std::string destination = destinationFor(kind);
    const std::vector<uint8_t>& bytes = runBytes();
    const size_t label = (bytes.size() - 2) / labelCount;
    for (auto _ : state) {
        state.PauseTiming();
        if (kind == "file") std::filesystem::remove(destination);
        state.ResumeTiming();
        std::FILE* out = std::fopen(destination.c_str(), "ab");
        for (size_t at = 0; at < bytes.size(); at += label) {
            std::fwrite(bytes.data() + at, 1, std::min(label, bytes.size() - at), out);
        }
        std::fclose(out);
    }
    if (kind == "file") std::filesystem::remove(destination);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK_CAPTURE(printRun, file, std::string("file"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainWrite, file, std::string("file"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(printRun, devNull, std::string("null"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainWrite, devNull, std::string("null"))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tav

BENCHMARK_MAIN();
