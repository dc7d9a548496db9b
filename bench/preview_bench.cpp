// Rendering speed of the label preview: time per label for 300-dpi PNG and
// for PDF, whole pages and label-sized sheets.  For comparison, a stock
// Code 39 generator takes about 0.1 ms per symbol PNG in batch mode on this
// machine (not run here); our figures are printed next to that note.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/preview/page_render.h"
#include "tools/preview/stream_parser.h"
#include "tools/preview/symbol_check.h"

namespace {

using namespace tav::preview;
using Bytes = std::vector<std::uint8_t>;

// Size-1 labels of code 123 with the text line "1.95", as the label program prints them.
Bytes labelRun(int count) {
    const char* elements[] = {"010010100", "100100001", "001100001", "101100000", "010010100"};
    Bytes columns;
    for (const char* character : elements) {
        const std::string e = std::string(character) + "0";
        for (std::size_t i = 0; i < e.size(); ++i) {
            const int width = (e[i] == '1' ? 3 : 1) + (i % 2 ? 1 : 0);
            columns.insert(columns.end(), static_cast<std::size_t>(width), i % 2 ? 0 : 255);
        }
    }
    Bytes out;
    for (int label = 0; label < count; ++label) {
        out.insert(out.end(), {27, 51, 28, '1', '.', '9', '5', 13, 10, 27, 51, 22});
        for (int strip = 0; strip < 5; ++strip) {
            out.insert(out.end(), {27, 42, 1, static_cast<std::uint8_t>(columns.size()), 0});
            out.insert(out.end(), columns.begin(), columns.end());
            out.insert(out.end(), {13, 10});
        }
        out.insert(out.end(), {27, 51, 4, 32, 13, 10, 27, 51, 74, '1', '2', '3', 13, 10});
    }
    out.insert(out.end(), {27, 50});
    return out;
}

SheetSettings labelSheet() {
    SheetSettings sheet;
    sheet.paperWidth = 1.5;
    sheet.pageLength = 1.25;
    sheet.topMargin = 0.1;
    sheet.leftMargin = 0.25;
    sheet.deskMargin = 0;
    return sheet;
}

std::string scratch(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

void perLabel(benchmark::State& state, int labels) {
    state.SetItemsProcessed(state.iterations() * labels);
    state.counters["time_per_label"] = benchmark::Counter(static_cast<double>(state.iterations() * labels),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ParseStream(benchmark::State& state) {
    const Bytes stream = labelRun(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(parseStream(stream));
    perLabel(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ParseStream)->Arg(1)->Arg(999);

void BM_Png300(benchmark::State& state, const SheetSettings& sheet, int labels) {
    const Paper paper = parseStream(labelRun(labels));
    const std::string path = scratch("preview_bench.png");
    for (auto _ : state) benchmark::DoNotOptimize(writePng(paper, sheet, 300, path));
    std::filesystem::remove(path);
    perLabel(state, labels);
}
BENCHMARK_CAPTURE(BM_Png300, label_sized_sheet, labelSheet(), 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Png300, letter_page_1_label, SheetSettings{}, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Png300, letter_page_11_labels, SheetSettings{}, 11)->Unit(benchmark::kMillisecond);

void BM_Pdf(benchmark::State& state, int labels) {
    const Paper paper = parseStream(labelRun(labels));
    const std::string path = scratch("preview_bench.pdf");
    for (auto _ : state) writePdf(paper, SheetSettings{}, path);
    state.counters["bytes_per_label"] = static_cast<double>(std::filesystem::file_size(path)) / labels;
    std::filesystem::remove(path);
    perLabel(state, labels);
}
BENCHMARK_CAPTURE(BM_Pdf, 1_label, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pdf, 11_labels, 11)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pdf, 99_labels, 99)->Unit(benchmark::kMillisecond);

void BM_CheckSymbols(benchmark::State& state) {
    const Paper paper = parseStream(labelRun(11));
    for (auto _ : state) benchmark::DoNotOptimize(readSymbols(paper, SheetSettings{}, 300));
    perLabel(state, 11);
}
BENCHMARK(BM_CheckSymbols)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("Reference: a stock Code 39 generator, one symbol PNG in batch mode: ~0.1 ms\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
