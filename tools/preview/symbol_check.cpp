#include "tools/preview/symbol_check.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "tools/preview/escp_model.h"
#include "tools/preview/preview_error.h"
#include "tools/preview/raster.h"
#include "tools/preview/zbar_decoder.h"

namespace tav::preview {
namespace {

// Code 39 asks for a quiet zone of at least ten narrow elements or 1/4 inch.
constexpr double quietZone = 0.3 * unitsPerInch;
constexpr double verticalMargin = 0.05 * unitsPerInch;
constexpr double tallestRead = 1.0 * unitsPerInch;
constexpr double slack = 1e-6;  // inches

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

// The symbol's own bars on white with its quiet zones, at checkDpi.
GreyImage symbolImage(const SymbolBox& box, const PageView& page, const SheetSettings& sheet) {
    const double r = sheet.radiusUnits();
    BarShaper bars(2 * r);
    for (const DotRun& run : page.paper.runs()) {
        if (run.kind == StrikeKind::graphics && run.y >= box.firstLine && run.y <= box.lastLine && run.x >= box.left &&
            rightmostDotX(run) <= box.right) {
            bars.add(run);
        }
    }
    // A scanner reads across the bars: of a symbol taller than tallestRead
    // the middle is read.
    const double left = static_cast<double>(box.left) - r - quietZone;
    const double width = static_cast<double>(box.right - box.left) + 2 * (r + quietZone);
    double top = static_cast<double>(box.topDot()) - r - verticalMargin;
    double height = static_cast<double>(box.bottomDot() - box.topDot()) + 2 * (r + verticalMargin);
    if (height > tallestRead) {
        top += (height - tallestRead) / 2;
        height = tallestRead;
    }
    const double scale = checkDpi / unitsPerInch;
    const PixelMap map{scale, -left, -top, r * scale};
    return rasterize(bars.shapes(), map, static_cast<int>(std::ceil(width * scale)),
                     static_cast<int>(std::ceil(height * scale)));
}

}  // namespace

std::vector<SymbolReading> checkSymbols(const PageView& page, const SheetSettings& sheet) {
    std::vector<SymbolReading> readings;
    for (const SymbolBox& box : page.symbols) {
        std::string off = offPaper(box, page, sheet);
        if (!off.empty()) {
            readings.push_back({page.number, false, {}, std::move(off)});
            continue;
        }
        const GreyImage image = symbolImage(box, page, sheet);
        const std::vector<std::string> found = decodeCode39(image.pixels.data(), image.width, image.height);
        if (found.empty()) readings.push_back({page.number, false, {}, {}});
        for (const std::string& data : found) readings.push_back({page.number, true, data, {}});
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
