/*
 * Turns the dots of a parsed label into rectangles on the printer's grid. Graphics runs are shaped
 * into bars and grouped into symbols; each symbol's elements are measured in 9-pin columns, sorted
 * into narrow and wide, and laid out again in whole dots. Text dots are snapped one by one. Bars
 * come first because the quiet zone, which shifts bars and text alike, depends on the widest
 * narrow element among the symbols.
 */
#include "platform/label_page/label_art.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/escp/ink_shapes.h"
#include "platform/escp/stream_parser.h"

namespace tav::labelpage {

namespace {

using escp::InkShape;

// A 9-pin element this much wider than the narrowest counts as wide.
constexpr double wideFromRatio = 1.5;
constexpr int leastRatio = 2;

// Units of the stream (1/1080 inch) in dots, each dot's box starting at its centre.
struct Grid {
    double x, y;
    int dotX(int64_t units) const { return static_cast<int>(std::lround(static_cast<double>(units) * x)); }
    int dotY(int64_t units) const { return static_cast<int>(std::lround(static_cast<double>(units) * y)); }
};

struct Symbol {
    std::vector<const InkShape*> bars;  // left to right
};

// Widths of one symbol's elements in 9-pin columns, bar first, alternating.
std::vector<int64_t> elementColumns(const Symbol& symbol) {
    std::vector<int64_t> widths;
    for (size_t i = 0; i < symbol.bars.size(); ++i) {
        const InkShape& bar = *symbol.bars[i];
        widths.push_back((bar.x1 - bar.x0) / escp::graphicsColumnUnits + 1);
        if (i + 1 < symbol.bars.size()) {
            widths.push_back((symbol.bars[i + 1]->x0 - bar.x1) / escp::graphicsColumnUnits - 1);
        }
    }
    return widths;
}

struct Widths {
    int narrow = 0, wide = 0;
};

// Which elements are wide: bars and spaces each by their own narrowest and
// widest (the 9-pin stream widens spaces against the dots' spread).
std::vector<bool> wideElements(const std::vector<int64_t>& columns, double& ratio) {
    // Index 0 holds the bars and index 1 the spaces. A lone bar leaves the spaces at most 0 and
    // least INT64_MAX, so hasWide is false for them and nothing is divided by zero.
    int64_t least[2] = {INT64_MAX, INT64_MAX}, most[2] = {0, 0};
    for (size_t i = 0; i < columns.size(); ++i) {
        least[i % 2] = std::min(least[i % 2], columns[i]);
        most[i % 2] = std::max(most[i % 2], columns[i]);
    }
    auto hasWide = [&](int kind) { return most[kind] >= wideFromRatio * static_cast<double>(least[kind]); };
    // The bars' ratio is preferred; the spaces' serves only when all bars are of similar width.
    ratio = hasWide(0)   ? static_cast<double>(most[0]) / static_cast<double>(least[0])
            : hasWide(1) ? static_cast<double>(most[1]) / static_cast<double>(least[1])
                         : leastRatio;
    std::vector<bool> wide(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        const int kind = static_cast<int>(i % 2);
        // Wide means beyond the midpoint of the extremes. With bars from 2 to 5 columns, 3 is
        // narrow (6 against 7) and 4 is wide (8 against 7).
        wide[i] = hasWide(kind) && 2 * columns[i] > least[kind] + most[kind];
    }
    return wide;
}

// The narrow and wide widths in dots whose symbol comes nearest the 9-pin
// symbol's width of `targetDots`.
Widths chooseWidths(int narrowCount, int wideCount, double ratio, double targetDots) {
    Widths best;
    double bestMiss = 0;
    const int elements = std::max(narrowCount + wideCount, 1);
    // As w is at least n, the symbol already reaches the target at n = targetDots / elements;
    // larger values only overshoot further, so the search can stop here.
    const int most = static_cast<int>(std::ceil(targetDots / elements)) + 2;
    for (int n = 1; n <= most; ++n) {
        // With 6 narrow and 3 wide elements, ratio 2.5 and a target of 40 dots, n = 2 gives w = 5
        // and 27 dots, n = 3 gives w = 8 and 42, n = 4 gives w = 10 and 54; the result is 3 and 8.
        const int w = std::max(leastRatio * n, static_cast<int>(std::lround(n * ratio)));
        const double miss = std::abs(narrowCount * n + wideCount * w - targetDots);
        // A tie keeps the smaller width, since only a strictly smaller miss replaces the best.
        if (best.narrow == 0 || miss < bestMiss) {
            best = {n, w};
            bestMiss = miss;
        }
    }
    return best;
}

}  // namespace

LabelArt labelArt(const escp::Paper& paper, Resolution resolution) {
    const Grid grid{static_cast<double>(resolution.x) / escp::unitsPerInch,
                    static_cast<double>(resolution.y) / escp::unitsPerInch};
    LabelArt art;

    escp::BarShaper shaper(static_cast<double>(escp::pinPitchUnits));
    for (const escp::DotRun& run : paper.runs())
        if (run.kind == escp::StrikeKind::graphics) shaper.add(run);
    // The bars of one symbol share their top and bottom.
    std::map<std::pair<int64_t, int64_t>, Symbol> symbols;
    for (const InkShape& shape : shaper.shapes()) symbols[{shape.y0, shape.y1}].bars.push_back(&shape);

    std::vector<DotRect> bars;
    int symbolsRight = 0;
    for (auto& [rows, symbol] : symbols) {
        // elementColumns takes neighbours in the list as neighbours on paper, so the bars must be
        // in order from left to right.
        std::sort(symbol.bars.begin(), symbol.bars.end(),
                  [](const InkShape* a, const InkShape* b) { return a->x0 < b->x0; });
        const std::vector<int64_t> columns = elementColumns(symbol);
        double ratio = leastRatio;
        const std::vector<bool> wide = wideElements(columns, ratio);
        const int wideCount = static_cast<int>(std::count(wide.begin(), wide.end(), true));
        const int narrowCount = static_cast<int>(wide.size()) - wideCount;
        const int64_t spanColumns = (symbol.bars.back()->x1 - symbol.bars.front()->x0) / escp::graphicsColumnUnits + 1;
        // Columns divided by columns per inch, times dots per inch: the symbol's printed width at
        // the new resolution.
        const double targetDots = static_cast<double>(spanColumns) * resolution.x /
                                  (static_cast<double>(escp::unitsPerInch) / escp::graphicsColumnUnits);
        const Widths widths = chooseWidths(narrowCount, wideCount, ratio, targetDots);
        art.narrowDots = std::max(art.narrowDots, widths.narrow);
        art.wideDots = std::max(art.wideDots, widths.wide);

        const int top = grid.dotY(rows.first);
        const int bottom = grid.dotY(rows.second + escp::pinPitchUnits);
        int x = grid.dotX(symbol.bars.front()->x0);
        for (size_t i = 0; i < wide.size(); ++i) {
            const int width = wide[i] ? widths.wide : widths.narrow;
            if (i % 2 == 0) bars.push_back({x, top, x + width, bottom});
            // Only the symbol's left edge is rounded from the stream; adding whole widths from
            // there keeps equal elements exactly equal.
            x += width;
        }
        symbolsRight = std::max(symbolsRight, x);
        art.height = std::max(art.height, bottom);
    }

    // Known only after the loop over all symbols. A narrow width of 3 dots gives 30 on each side;
    // without a symbol it is 0 and text is not shifted.
    const int quiet = quietZoneElements * art.narrowDots;
    for (DotRect& bar : bars) {
        bar.x0 += quiet;
        bar.x1 += quiet;
        art.rects.push_back(bar);
    }
    art.width = symbols.empty() ? 0 : symbolsRight + 2 * quiet;

    for (const escp::DotRun& run : paper.runs()) {
        if (run.kind != escp::StrikeKind::text) continue;
        escp::forEachDot(run, [&](int64_t x, int64_t y) {
            // Both edges are rounded from stream positions, so dots that touch in the stream still
            // share an edge on the grid.
            const DotRect dot{quiet + grid.dotX(x), grid.dotY(y), quiet + grid.dotX(x + escp::textDotUnits),
                              grid.dotY(y + escp::pinPitchUnits)};
            art.rects.push_back(dot);
            art.width = std::max(art.width, dot.x1);
        });
        // A line of text takes the height of the head's nine pins.
        art.height = std::max(art.height, grid.dotY(run.y + escp::headPins * escp::pinPitchUnits));
    }
    return art;
}

LabelArt labelArtOfStream(std::span<const uint8_t> bytes, Resolution resolution) {
    escp::Paper paper;
    escp::StreamParser parser(paper);
    parser.feed(bytes);
    parser.finish();
    return labelArt(paper, resolution);
}

}  // namespace tav::labelpage
