// Rendering one label for a printer that takes pages, at 203, 300 and 600
// dpi: the label's 9-pin bytes read by the ESC/P model and redrawn in whole
// printer dots on a 4 x 1 inch label, then written as PWG raster.
//
//   build/bench/label_page_bench [--benchmark_filter=...]
//
// The figures are printed, not checked.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/label_page/label_art.h"
#include "platform/label_page/label_sheet.h"
#include "platform/label_page/pwg_raster.h"
#include "subsystems/barcode/bar_code_geometry.h"
#include "subsystems/barcode/code39_encode.h"
#include "subsystems/barcode/code39_table.h"
#include "subsystems/barcode/label_bytes.h"

namespace tav {
namespace {

// A size-1 label of a 12-character code with a text line, as the program prints it.
std::vector<uint8_t> labelBytes() {
    Code39Table table;
    table.loadCode39Table();
    const EncodeResult encoded = encodeProductCode("*WIDGET-12345*", table);
    const BarCodeGeometry geometry = geometryForSize(1);
    return barCodedLabel({"BRASS HINGE   $1.95", encoded.barPattern, geometry,
                          measureBarCode(encoded.barPattern, geometry), "WIDGET-12345"});
}

const labelpage::PageMedia media{"oe_4x1-label_4x1in", 10160, 2540, 0, 0, 0, 0};

void renderLabel(benchmark::State& state) {
    const int dpi = static_cast<int>(state.range(0));
    const std::vector<uint8_t> bytes = labelBytes();
    size_t written = 0;
    for (auto _ : state) {
        const labelpage::LabelArt art = labelpage::labelArtOfStream(bytes, {dpi, dpi});
        const labelpage::PlanResult plan = labelpage::planSheet(art, media, {dpi, dpi});
        std::vector<uint8_t> out;
        labelpage::appendPwgPage(out, labelpage::drawPage(art, *plan.plan, 1), {{dpi, dpi}, media.name, 0});
        written = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["pwg_bytes"] = static_cast<double>(written);
}
BENCHMARK(renderLabel)->Arg(203)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tav

BENCHMARK_MAIN();
