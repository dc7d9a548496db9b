#include "tools/preview/symbol_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "tools/preview/escp_model.h"
#include "tools/preview/preview_error.h"
#include "tools/preview/raster.h"
#include "tools/preview/zbar_decoder.h"

namespace tav::preview {
namespace {

// The white the check lays around a symbol's own raster: Code 39 asks for a
// quiet zone of at least ten narrow elements or 1/4 inch, the others less.
constexpr double rasterQuietZone = 0.3 * unitsPerInch;
constexpr double code39QuietZone = 10;  // narrow elements
constexpr double tallestRead = 1.0 * unitsPerInch;
constexpr double thinnestBand = 4 * unitsPerInch / checkDpi;  // a few scan lines
constexpr double slack = 1e-6;                                // inches

std::string inches(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// How the ink of a symbol lies off the page, or "".
std::string offPaper(const SymbolBox& box, const PageView& page, const SheetSettings& sheet) {
    const double r = sheet.radiusUnits();
    const double left = sheet.leftMargin + (static_cast<double>(box.left) - r) / unitsPerInch;
    const double right = sheet.leftMargin + (static_cast<double>(box.right) + r) / unitsPerInch;
    const double top = page.span.pageY(static_cast<double>(box.topDot()) - r, sheet) / unitsPerInch;
    const double bottom = page.span.pageY(static_cast<double>(box.bottomDot()) + r, sheet) / unitsPerInch;
    if (right > sheet.paperWidth + slack) {
        return "it reaches " + inches(right - sheet.paperWidth) + " inches past the right edge of the " +
               inches(sheet.paperWidth) + "-inch paper";
    }
    if (bottom > sheet.pageLength + slack) {
        return "it runs " + inches(bottom - sheet.pageLength) + " inches past the end of page " +
               std::to_string(page.number);
    }
    if (left < -slack) return "it reaches " + inches(-left) + " inches past the left edge of the paper";
    if (top < -slack)
        return "it reaches " + inches(-top) + " inches past the top of page " + std::to_string(page.number);
    return {};
}

// The runs of the paper printed on the lines [first, last]: runs are in the
// order of their lines, so a page of many symbols is not read over for each.
template <class RunFn>
void forEachRunOnLines(const Paper& paper, int64_t first, int64_t last, RunFn&& fn) {
    const auto& runs = paper.runs();
    auto run = std::lower_bound(runs.begin(), runs.end(), first, [](const DotRun& r, int64_t y) { return r.y < y; });
    for (; run != runs.end() && run->y <= last; ++run) fn(*run);
}

// The symbol's bars, as the BarShaper joins them.
std::vector<InkShape> symbolBars(const SymbolBox& box, const PageView& page, double radius) {
    BarShaper bars(2 * radius);
    forEachRunOnLines(page.paper, box.firstLine, box.lastLine, [&](const DotRun& run) {
        if (run.kind == StrikeKind::graphics && run.x >= box.left && rightmostDotX(run) <= box.right) bars.add(run);
    });
    return bars.shapes();
}

// The rows a scanner crosses: the middle of the bars, a dot radius clear of
// the round ends of their top and bottom dots, where every bar is as wide as
// it is all the way down (at the ends the dots' round caps leave gaps
// between bars that run together in the middle).  Of a band taller than
// tallestRead the middle is read.
struct ScanBand {
    double top = 0, bottom = 0;
    double middle() const { return (top + bottom) / 2; }
};

ScanBand scanBand(const SymbolBox& box, double radius) {
    const auto top = static_cast<double>(box.topDot()), bottom = static_cast<double>(box.bottomDot());
    const double height = std::clamp(bottom - top - 2 * radius, thinnestBand, tallestRead);
    const double middle = (top + bottom) / 2;
    return {middle - height / 2, middle + height / 2};
}

// The symbol's bars across its scan band, on white with quiet zones, at checkDpi.
GreyImage bandImage(const SymbolBox& box, const std::vector<InkShape>& bars, const ScanBand& band, double radius) {
    const double left = static_cast<double>(box.left) - radius - rasterQuietZone;
    const double width = static_cast<double>(box.right - box.left) + 2 * (radius + rasterQuietZone);
    const double scale = checkDpi / unitsPerInch;
    const PixelMap map{scale, -left, -band.top, radius * scale};
    return rasterize(bars, map, static_cast<int>(std::ceil(width * scale)),
                     static_cast<int>(std::ceil((band.bottom - band.top) * scale)));
}

// The ink of the bars across the middle of the band, left to right, as
// intervals of x that do not touch.
std::vector<std::pair<double, double>> barsAcross(const std::vector<InkShape>& bars, double y, double radius) {
    std::vector<std::pair<double, double>> across;
    for (const InkShape& bar : bars) {
        // Within a dot radius of the rectangle of centres, at height y.
        const double dy = y < static_cast<double>(bar.y0)   ? static_cast<double>(bar.y0) - y
                          : y > static_cast<double>(bar.y1) ? y - static_cast<double>(bar.y1)
                                                            : 0;
        if (dy >= radius) continue;
        const double half = std::sqrt(radius * radius - dy * dy);
        across.emplace_back(static_cast<double>(bar.x0) - half, static_cast<double>(bar.x1) + half);
    }
    std::sort(across.begin(), across.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto& bar : across) {
        if (!merged.empty() && bar.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, bar.second);
        } else {
            merged.push_back(bar);
        }
    }
    return merged;
}

// The narrow element: the narrowest bar or space as printed, in units.
double narrowElement(const std::vector<std::pair<double, double>>& bars) {
    double narrowest = everything;
    for (size_t i = 0; i < bars.size(); ++i) {
        narrowest = std::min(narrowest, bars[i].second - bars[i].first);
        if (i > 0) narrowest = std::min(narrowest, bars[i].first - bars[i - 1].second);
    }
    return narrowest;
}

// The white on the paper left and right of the symbol's ink, across all of
// its height: up to the nearest other ink beside it, or the paper's edge.
std::pair<double, double> quietZones(const SymbolBox& box, const PageView& page, const SheetSettings& sheet) {
    const double r = sheet.radiusUnits();
    const double top = static_cast<double>(box.topDot()) - r, bottom = static_cast<double>(box.bottomDot()) + r;
    const double inkLeft = static_cast<double>(box.left) - r, inkRight = static_cast<double>(box.right) + r;
    double left = inkLeft + sheet.leftMargin * unitsPerInch;
    double right = (sheet.paperWidth - sheet.leftMargin) * unitsPerInch - inkRight;
    // A run's ink reaches from a radius above its line to a radius below its ninth pin.
    const auto firstLine = static_cast<int64_t>(std::floor(top - r)) - (headPins - 1) * pinPitchUnits;
    forEachRunOnLines(page.paper, firstLine, static_cast<int64_t>(std::ceil(bottom + r)), [&](const DotRun& run) {
        if (inkBottom(run, r) <= top || inkTop(run, r) >= bottom) return;
        const double runLeft = static_cast<double>(leftmostDotX(run)) - r;
        const double runRight = static_cast<double>(rightmostDotX(run)) + r;
        if (runRight <= inkLeft) left = std::min(left, inkLeft - runRight);
        if (runLeft >= inkRight) right = std::min(right, runLeft - inkRight);
    });
    return {left, right};
}

// The quiet zone the symbology read asks for on either side, in narrow
// elements (the smaller side's for EAN-13); none for a QR Code, whose
// modules the bars' measure does not give.
double quietZoneElements(const std::string& symbology) {
    if (symbology == "EAN-13" || symbology == "EAN-8") return 7;
    if (symbology == "UPC-A") return 9;
    if (symbology == "QR-Code") return 0;
    return code39QuietZone;
}

// A quiet zone on the paper narrower than `elements` narrow elements, in
// words, or "".
std::string shortQuietZone(const SymbolBox& box, const std::vector<InkShape>& bars, const ScanBand& band,
                           const PageView& page, const SheetSettings& sheet, double elements) {
    const std::vector<std::pair<double, double>> across = barsAcross(bars, band.middle(), sheet.radiusUnits());
    if (across.empty() || elements == 0) return {};  // dots too small to meet: nothing to measure, and nothing reads
    const double least = elements * narrowElement(across);
    const auto [left, right] = quietZones(box, page, sheet);
    const std::string needed = ", less than " + std::to_string(static_cast<int>(elements)) + " narrow elements (" +
                               inches(least / unitsPerInch) + " inches)";
    if (left < least && right < least) {
        return "the quiet zones left and right of it are " + inches(left / unitsPerInch) + " and " +
               inches(right / unitsPerInch) + " inches on the paper" + needed;
    }
    if (left < least)
        return "the quiet zone left of it is " + inches(left / unitsPerInch) + " inches on the paper" + needed;
    if (right < least)
        return "the quiet zone right of it is " + inches(right / unitsPerInch) + " inches on the paper" + needed;
    return {};
}

// A QR Code's strips may leave a row of light modules between them, where
// the symbol seems to end: symbols that share columns and lie closer than
// this one under the other are one symbol. The bar codes of two labels lie
// farther apart, with the text lines between them.
constexpr double stackedReach = unitsPerInch / 8.0;

std::vector<SymbolBox> joinedSymbols(const std::vector<SymbolBox>& symbols) {
    std::vector<SymbolBox> joined;
    for (const SymbolBox& box : symbols) {
        auto above = std::find_if(joined.rbegin(), joined.rend(), [&](const SymbolBox& b) {
            const auto gap = static_cast<double>(box.topDot() - b.bottomDot());
            return box.left <= b.right && box.right >= b.left && gap > 0 && gap <= stackedReach;
        });
        if (above == joined.rend()) {
            joined.push_back(box);
            continue;
        }
        above->left = std::min(above->left, box.left);
        above->right = std::max(above->right, box.right);
        above->lastLine = box.lastLine;
        above->lastPins = box.lastPins;
    }
    return joined;
}

}  // namespace

std::vector<SymbolReading> checkSymbols(const PageView& page, const SheetSettings& sheet) {
    std::vector<SymbolReading> readings;
    for (const SymbolBox& box : joinedSymbols(page.symbols)) {
        std::string off = offPaper(box, page, sheet);
        if (!off.empty()) {
            readings.push_back({page.number, false, {}, std::move(off), {}, {}});
            continue;
        }
        const double radius = sheet.radiusUnits();
        const std::vector<InkShape> bars = symbolBars(box, page, radius);
        const ScanBand band = scanBand(box, radius);
        const GreyImage image = bandImage(box, bars, band, radius);
        std::vector<DecodedSymbol> found =
            decodeSymbols(image.pixels.data(), image.width, image.height, SymbolKinds::code39);
        if (found.empty())
            found = decodeSymbols(image.pixels.data(), image.width, image.height, SymbolKinds::otherBarCodes);
        if (found.empty()) {
            // A QR Code is read from all of its height, each pixel black
            // where ink covers most of it, as a scanner sees its modules.
            const double r = radius + rasterQuietZone;
            GreyImage whole = bandImage(
                box, bars, {static_cast<double>(box.topDot()) - r, static_cast<double>(box.bottomDot()) + r}, radius);
            for (uint8_t& pixel : whole.pixels) pixel = pixel < 128 ? 0 : 255;
            found = decodeSymbols(whole.pixels.data(), whole.width, whole.height, SymbolKinds::qrCodes);
        }
        std::string quiet = shortQuietZone(box, bars, band, page, sheet,
                                           quietZoneElements(found.empty() ? "" : found.front().symbology));
        if (found.empty()) readings.push_back({page.number, false, {}, {}, std::move(quiet), {}});
        for (DecodedSymbol& symbol : found) {
            readings.push_back(
                {page.number, true, std::move(symbol.data), {}, std::exchange(quiet, {}), std::move(symbol.symbology)});
        }
    }
    return readings;
}

std::vector<SymbolReading> readSymbols(const Paper& paper, const SheetSettings& sheet) {
    std::vector<SymbolReading> readings;
    forEachPage(paper, sheet, [&](const PageView& page) {
        for (SymbolReading& reading : checkSymbols(page, sheet)) readings.push_back(std::move(reading));
    });
    return readings;
}

}  // namespace tav::preview
