// One label page for a rendered printer from its layout, for each
// symbology at 203, 300 and 600 dpi: laid out for the stock, drawn in whole
// dots (BM_LayOutAndDraw), and read back with zbar as every page is before
// it is sent (BM_ReadBack).
//
//   build/bench/label_layout_bench [--benchmark_filter=...]
//
// The figures are printed, not checked.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/linux/label_font_file.h"
#include "subsystems/label_layout/label_layout.h"
#include "subsystems/label_pages/label_page_check.h"
#include "subsystems/label_pages/label_page_drawing.h"

namespace tav {
namespace {

struct Example {
    const char* code;
    symbology::SymbologyChoice choice;
};

// One code of each symbology, on 2.25 x 1.25 in stock with a text line.
constexpr Example examples[] = {
    {"WIDGET-7", symbology::SymbologyChoice::code39},
    {"4006381333931", symbology::SymbologyChoice::ean13},
    {"036000291452", symbology::SymbologyChoice::upca},
    {"96385074", symbology::SymbologyChoice::ean8},
    {"WIDGET-12345", symbology::SymbologyChoice::code128},
    {"https://example.com/p/4711", symbology::SymbologyChoice::qr},
};

const labeltype::TypeFace& face() {
    static const FontBytes font = readLabelFont();
    static const labeltype::TypeFace typeFace(font.bytes);
    return typeFace;
}

labellayout::LayoutResult layoutOf(const benchmark::State& state) {
    const Example& e = examples[state.range(0)];
    const labellayout::LabelStock stock = labellayout::stockOf({"", 2.25, 1.25}, static_cast<int>(state.range(1)));
    return labellayout::layoutLabel({e.code,
                                     "BRASS HINGE   \xe2\x82\xac"
                                     "1.95",
                                     e.choice, 1},
                                    stock, face());
}

void layOutAndDraw(benchmark::State& state) {
    const Example& e = examples[state.range(0)];
    for (auto _ : state) {
        const labellayout::LayoutResult laid = layoutOf(state);
        if (!laid.laidOut) {
            state.SkipWithError(laid.refusal.c_str());
            return;
        }
        benchmark::DoNotOptimize(labelpages::drawLabelPage(laid.layout, face()));
    }
    state.SetLabel(e.code);
}

void readBack(benchmark::State& state) {
    const labellayout::LayoutResult laid = layoutOf(state);
    if (!laid.laidOut) {
        state.SkipWithError(laid.refusal.c_str());
        return;
    }
    const labelpage::PageBitmap page = labelpages::drawLabelPage(laid.layout, face());
    for (auto _ : state) {
        const labelpages::PageCheck check = labelpages::checkLabelPage(page, laid.layout.code, laid.layout.symbology,
                                                                       labelpages::symbolAreaOnPage(laid.layout));
        if (!check.readsBack) {
            state.SkipWithError(check.refusal.c_str());
            return;
        }
    }
    state.SetLabel(laid.layout.code);
}

void arguments(benchmark::internal::Benchmark* b) {
    for (int symbology = 0; symbology < 6; ++symbology)
        for (int dpi : {203, 300, 600}) b->Args({symbology, dpi});
    b->ArgNames({"symbology", "dpi"})->Unit(benchmark::kMicrosecond);
}

void BM_LayOutAndDraw(benchmark::State& state) { layOutAndDraw(state); }
void BM_ReadBack(benchmark::State& state) { readBack(state); }
BENCHMARK(BM_LayOutAndDraw)->Apply(arguments);
BENCHMARK(BM_ReadBack)->Apply(arguments);

}  // namespace
}  // namespace tav

BENCHMARK_MAIN();
