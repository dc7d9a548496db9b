// The label preview against two stock bar-code generators, in one run, on
// the same 99 codes: zint making PNG symbols in batch mode at a comparable
// scale (an X dimension of 5 pixels, the narrow bar of sizes 3 and 5 at
// 300 dpi), and GNU barcode making PostScript.  Each program runs as a
// process, start-up included, as a shop would run it.
//
//   ordinary: 99 labels of 10-character codes at size 3 with a text line
//   widest:   99 labels of 49-character codes at size 5 (20.4 inches)
//
// Also: the peak memory (VmHWM) of the preview over 999 labels of the widest
// code, and --check in-process.  The figures are printed, not checked.  The
// goals: PNG within 2x zint per label; PDF within 2x GNU barcode per label
// and at most 2x its file size; peak memory under 64 MiB.
//
//   build/bench/preview_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "tools/preview/stream_parser.h"
#include "tools/preview/symbol_check.h"

extern char** environ;

namespace tav {
namespace {

namespace fs = std::filesystem;

constexpr int codeCount = 99;
const std::string widestCode = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-. $/+%ABCDEF";  // 49 characters

struct LabelKind {
    const char* name;
    int size;
    const char* textLine;
    int zintHeight;  // bar height in X dimensions: 112/216 and 178/216 inch at 5 pixels
};
const LabelKind ordinaryLabel{"ordinary", 3, "WIDGET, BLUE   $19.95", 31};
const LabelKind widestLabel{"widest", 5, "DESCRIPTION OF THE PRODUCT   12.95", 49};

std::string codeFor(const LabelKind& kind, int i) {
    char code[16];
    if (kind.size == ordinaryLabel.size) {
        std::snprintf(code, sizeof code, "PRD%07d", i * 7919 % 10000000);
        return code;
    }
    std::snprintf(code, sizeof code, "%02d", i);
    return code + widestCode.substr(2);
}

// What the label program prints for `count` labels of one code.
std::vector<uint8_t> printRun(const std::string& code, const LabelKind& kind, int count) {
    HeadlessPlatform platform;
    Session s(platform);
    s.code39.loadCode39Table();
    s.request.productCode = code;
    s.request.textLine = kind.textLine;
    s.request.labelCount = count;
    s.options.barCodeSize = kind.size;
    s.options.withoutBarCodes = false;
    Step step = printLabelRun(s);
    step.run(s);
    return platform.printerDevice.delivered;
}

const fs::path& workDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("tavomire-preview-bench-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The capture of the 99 codes, one label each, and the codes one a line.
struct Inputs {
    fs::path stream, codes;
};
const Inputs& inputsFor(const LabelKind& kind) {
    static std::map<std::string, Inputs> made;
    auto [at, fresh] = made.try_emplace(kind.name);
    if (fresh) {
        at->second = {workDir() / (std::string(kind.name) + ".prn"), workDir() / (std::string(kind.name) + ".txt")};
        std::ofstream stream(at->second.stream, std::ios::binary), codes(at->second.codes);
        for (int i = 0; i < codeCount; ++i) {
            const std::vector<uint8_t> run = printRun(codeFor(kind, i), kind, 1);
            stream.write(reinterpret_cast<const char*>(run.data()), static_cast<std::streamsize>(run.size()));
            codes << codeFor(kind, i) << '\n';
        }
    }
    return at->second;
}

fs::path previewProgram() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "../tools/preview/tavomire-preview";
}

bool installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0;
}

struct Process {
    double ms = 0;
    double peakMiB = 0;
    int status = -1;
};

// VmHWM of a running process, in MiB; 0 once it has ended.
double peakMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

// Runs a program with its output thrown away.  Its peak memory is read from
// /proc while it runs (the rusage of a child spawned from this process also
// counts this process's memory).
Process runProcess(const std::vector<std::string>& args, bool watchMemory) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Process p;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (watchMemory) {
            while (waitpid(pid, &status, WNOHANG) == 0) {
                p.peakMiB = std::max(p.peakMiB, peakMiB(pid));
                usleep(2000);
            }
        } else {
            waitpid(pid, &status, 0);
        }
        p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    p.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

uint64_t bytesIn(const fs::path& dir) {
    uint64_t total = 0;
    for (const auto& entry : fs::directory_iterator(dir)) total += entry.file_size();
    return total;
}

// The last figures of every benchmark, for the summary.
struct Figures {
    double msPerLabel = 0, kbPerLabel = 0, peakMiB = 0;
};
std::map<std::string, Figures> results;

// Times `args` per label; the output goes to a fresh folder `out`.
void timeProcess(benchmark::State& state, const std::string& key, const std::vector<std::string>& args,
                 const fs::path& out, int labels, bool watchMemory = false) {
    double totalMs = 0;
    Figures f;
    for (auto _ : state) {
        fs::remove_all(out);
        fs::create_directories(out);
        const Process p = runProcess(args, watchMemory);
        if (p.status != 0 && p.status != 3) {
            state.SkipWithError((args[0] + " failed").c_str());
            return;
        }
        totalMs += p.ms;
        state.SetIterationTime(p.ms / 1e3);
        f.peakMiB = std::max(f.peakMiB, p.peakMiB);
    }
    f.msPerLabel = totalMs / static_cast<double>(state.iterations()) / labels;
    f.kbPerLabel = static_cast<double>(bytesIn(out)) / 1e3 / labels;
    fs::remove_all(out);
    state.counters["ms_per_label"] = f.msPerLabel;
    state.counters["kb_per_label"] = f.kbPerLabel;
    if (watchMemory) state.counters["peak_mib"] = f.peakMiB;
    results[key] = f;
}

void BM_Preview(benchmark::State& state, const LabelKind* kind, const char* format) {
    const fs::path out = workDir() / (std::string("preview-") + kind->name + "-" + format);
    timeProcess(state, std::string("preview/") + kind->name + "/" + format,
                {previewProgram().string(), inputsFor(*kind).stream.string(),
                 (out / (std::string("labels.") + format)).string()},
                out, codeCount);
}
BENCHMARK_CAPTURE(BM_Preview, ordinary_png, &ordinaryLabel, "png")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Preview, ordinary_pdf, &ordinaryLabel, "pdf")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Preview, widest_png, &widestLabel, "png")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Preview, widest_pdf, &widestLabel, "pdf")->UseManualTime()->Unit(benchmark::kMillisecond);

// A stock generator on the codes of `kind`, its output into `out`.
using ToolArgs = std::vector<std::string> (*)(const LabelKind& kind, const fs::path& out);

void BM_Tool(benchmark::State& state, const char* program, const LabelKind* kind, ToolArgs args) {
    if (!installed(program)) {
        state.SkipWithError((std::string(program) + " is not installed: comparison skipped").c_str());
        return;
    }
    const fs::path out = workDir() / (std::string(program) + "-" + kind->name);
    timeProcess(state, std::string(program) + "/" + kind->name, args(*kind, out), out, codeCount);
}

std::vector<std::string> zintArgs(const LabelKind& kind, const fs::path& out) {
    return {"zint",
            "-b",
            "CODE39",
            "--batch",
            "-i",
            inputsFor(kind).codes.string(),
            "--filetype=png",
            "--scale=2.5",
            "--height=" + std::to_string(kind.zintHeight),
            "-o",
            (out / "~~~.png").string()};
}

std::vector<std::string> barcodeArgs(const LabelKind& kind, const fs::path& out) {
    return {"barcode", "-e", "39", "-i", inputsFor(kind).codes.string(), "-o", (out / "labels.ps").string()};
}

BENCHMARK_CAPTURE(BM_Tool, zint_ordinary, "zint", &ordinaryLabel, zintArgs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tool, zint_widest, "zint", &widestLabel, zintArgs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tool, barcode_ordinary, "barcode", &ordinaryLabel, barcodeArgs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tool, barcode_widest, "barcode", &widestLabel, barcodeArgs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 999 labels of the widest code (19.7 MB of printer stream) in one run.
void BM_PreviewMemory(benchmark::State& state, const char* format) {
    const fs::path stream = workDir() / "widest999.prn";
    if (!fs::exists(stream)) {
        const std::vector<uint8_t> run = printRun(widestCode, widestLabel, 999);
        std::ofstream(stream, std::ios::binary)
            .write(reinterpret_cast<const char*>(run.data()), static_cast<std::streamsize>(run.size()));
    }
    const fs::path out = workDir() / (std::string("memory-") + format);
    timeProcess(state, std::string("memory/") + format,
                {previewProgram().string(), stream.string(), (out / (std::string("labels.") + format)).string()}, out,
                999, true);
}
BENCHMARK_CAPTURE(BM_PreviewMemory, widest_999_png, "png")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreviewMemory, widest_999_pdf, "pdf")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Decoding every symbol, in-process, without writing pages.
void BM_CheckSymbols(benchmark::State& state, const LabelKind* kind) {
    std::ifstream in(inputsFor(*kind).stream, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const preview::Paper paper = preview::parseStream(bytes);
    preview::SheetSettings sheet;
    sheet.paperWidth = 21;  // so the widest code lies on the paper and is decoded
    for (auto _ : state) benchmark::DoNotOptimize(preview::readSymbols(paper, sheet));
    state.counters["ms_per_label"] = benchmark::Counter(static_cast<double>(state.iterations()) * codeCount / 1e3,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_CheckSymbols, ordinary, &ordinaryLabel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckSymbols, widest, &widestLabel)->Unit(benchmark::kMillisecond);

void printComparison(const char* what, const std::string& ours, const std::string& theirs, bool size) {
    const auto a = results.find(ours), b = results.find(theirs);
    if (a == results.end()) return;
    const double mine = size ? a->second.kbPerLabel : a->second.msPerLabel;
    std::printf("  %-34s %8.3f %s", what, mine, size ? "KB" : "ms");
    if (b == results.end()) {
        std::printf("   (%s not measured)\n", theirs.c_str());
        return;
    }
    const double other = size ? b->second.kbPerLabel : b->second.msPerLabel;
    std::printf("   %-8s %8.3f %s   %5.2fx (goal: at most 2x)\n", theirs.substr(0, theirs.find('/')).c_str(), other,
                size ? "KB" : "ms", mine / other);
}

void printSummary() {
    std::printf("\nPer label, the same 99 codes, each program started once for all of them:\n");
    for (const LabelKind* kind : {&ordinaryLabel, &widestLabel}) {
        const std::string k = kind->name;
        std::printf("%s label (%s, size %d, text line \"%s\"):\n", kind->name,
                    kind == &ordinaryLabel ? "10-character code" : "49-character code", kind->size, kind->textLine);
        printComparison("preview PNG 300 dpi, against zint", "preview/" + k + "/png", "zint/" + k, false);
        printComparison("preview PDF, against GNU barcode", "preview/" + k + "/pdf", "barcode/" + k, false);
        printComparison("PDF size, against its PostScript", "preview/" + k + "/pdf", "barcode/" + k, true);
    }
    for (const char* format : {"png", "pdf"}) {
        const auto m = results.find(std::string("memory/") + format);
        if (m != results.end()) {
            std::printf(
                "Peak memory, 999 labels of the widest code to %s: %.1f MiB (goal: under 64 MiB), %.3f ms a label\n",
                format, m->second.peakMiB, m->second.msPerLabel);
        }
    }
}

}  // namespace
}  // namespace tav

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const char* program : {"zint", "barcode"}) {
        if (!tav::installed(program)) std::printf("%s not found: its comparison is skipped\n", program);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tav::printSummary();
    std::filesystem::remove_all(tav::workDir());
    return 0;
}
