// tavomire-print --database: a delivery of 1,000 lines, each a different
// product of a set of 11,999 (1 label each, three index files, the products
// spread over all of them), side by side with the same 1,000 lookups made
// back to back through the search helper, the helper started once for both.
// The delivery reads the list, loads the set, looks every code up on the
// image as loaded, composes the text lines and makes every run's bytes; the
// whole program does that too, started afresh (helper included) with
// --dry-run. Each reports its time per line; the ratio is the delivery's
// cost over the lookups alone (goal: 1.5 or less).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/linux_file_system.h"
#include "platform/linux/sandboxed_far_caller.h"
#include "subsystems/barcode/label_run.h"
#include "subsystems/posdb/product_database.h"
#include "subsystems/posdb/product_lookup.h"
#include "tools/mkdb/companion_set.h"
#include "tools/print/delivery_list.h"
#include "tools/print/delivery_products.h"

extern char** environ;

namespace tav {
namespace {

constexpr int lines = 1000;

// The set in a temporary folder and the delivery list beside it.
struct Delivery {
    std::string folder, list, csv;
    std::vector<std::string> codes;

    Delivery() {
        char name[] = "/tmp/tavomire-delivery-bench-XXXXXX";
        folder = mkdtemp(name);
        std::string products;
        for (int n = 1; n <= 11999; ++n) {
            const std::string number = std::to_string(n), code = std::to_string(100000 + n);
            products += "P" + code + ",PART " + number + "," + number + "\n";
        }
        for (auto& f : mkdb::buildCompanionSet(mkdb::readProductList(products), companion::SlotCoding::plain)) {
            std::ofstream out(folder + "/" + f.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
        }
        for (int i = 0; i < lines; ++i) codes.push_back(std::string(1, 'P') += std::to_string(100000 + 12 * i + 7));
        csv = "code,count\n";
        for (const std::string& code : codes) csv += code + ",1\n";
        list = folder + "/delivery.csv";
        std::ofstream(list) << csv;
    }
    ~Delivery() { std::filesystem::remove_all(folder); }
};

Delivery& delivery() {
    static Delivery d;
    return d;
}

SandboxedFarCaller& startedHelper() {
    static SandboxedFarCaller caller(SearchHelperOptions{{TAVOMIRE_SEARCH_HELPER}});
    return caller;
}

void perLine(benchmark::State& state) {
    state.counters["per_line"] =
        benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SteadyLookups(benchmark::State& state) {
    LinuxFileSystem files(delivery().folder);
    RealModeMemory memory;
    loadProductIndex(files, 655359, memory);
    SandboxedFarCaller& caller = startedHelper();
    findProductRecord(memory, caller, "P100001");
    for (auto _ : state)
        for (int i = 0; i < lines; ++i)
            if (findProductRecord(memory, caller, delivery().codes[static_cast<size_t>(i)]) !=
                static_cast<uint32_t>(12 * i + 7))
                state.SkipWithError("wrong record");
    perLine(state);
}

void BM_DeliveryList(benchmark::State& state) {
    Code39Table table;
    table.loadCode39Table();
    SandboxedFarCaller& caller = startedHelper();
    LinuxFileSystem files(delivery().folder);
    RealModeMemory warmUp;
    loadProductIndex(files, 655359, warmUp);
    findProductRecord(warmUp, caller, "P100001");
    for (auto _ : state) {
        std::vector<print::LabelLine> runs = print::readDeliveryList(delivery().csv, {}, table);
        print::ProductSet set(files, 655359, caller);
        if (!print::fillTextLines(runs, set, TextMode::descriptionAndPrice).empty()) state.SkipWithError("not found");
        size_t bytes = 0;
        for (const print::LabelLine& run : runs)
            bytes +=
                labelRunBytes(planLabelRun(run.code, run.text, run.count, run.size, false, table).run).label.size();
        benchmark::DoNotOptimize(bytes);
    }
    perLine(state);
}

void BM_WholeProgramDryRun(benchmark::State& state) {
    const std::string folder = delivery().folder, list = delivery().list;
    std::vector<std::string> words = {TAVOMIRE_PRINT_TOOL, "--dry-run", "--database", folder, "--from", list,
                                      "--description",     "--price"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid;
        int status = 0;
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("tavomire-print failed");
    }
    posix_spawn_file_actions_destroy(&quiet);
    perLine(state);
}

BENCHMARK(BM_SteadyLookups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DeliveryList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WholeProgramDryRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tav

namespace {

// The console's table, and the real times kept for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) realMs[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> realMs;
};

}  // namespace

// The figures, then the ratios the goal is about.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& t = reporter.realMs;
    if (t.count("BM_SteadyLookups") && t.count("BM_DeliveryList"))
        std::printf("delivery of %d lines: %.3f ms a line, %.2fx the steady lookups' %.3f ms (goal: 1.5x or less)\n",
                    tav::lines, t.at("BM_DeliveryList") / tav::lines,
                    t.at("BM_DeliveryList") / t.at("BM_SteadyLookups"), t.at("BM_SteadyLookups") / tav::lines);
    if (t.count("BM_SteadyLookups") && t.count("BM_WholeProgramDryRun"))
        std::printf("the whole program, started afresh: %.3f ms a line, %.2fx\n",
                    t.at("BM_WholeProgramDryRun") / tav::lines,
                    t.at("BM_WholeProgramDryRun") / t.at("BM_SteadyLookups"));
    return 0;
}
