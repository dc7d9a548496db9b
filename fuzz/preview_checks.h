#pragma once
// What every pagination of a parsed paper must hold, whatever the sheet.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tools/preview/page_layout.h"

namespace tav::fuzz {

// Pages follow each other without gaps from -infinity to +infinity; the ink
// each page shows, drawn at its place on the page, stays on that page (a dot
// row at a zero top margin may stick out by its radius); and the canvas is a
// finite, non-empty picture.
inline void checkPages(const preview::Paper& paper, const preview::SheetSettings& sheet) {
    using namespace preview;
    const std::vector<PageSpan> pages = paginate(paper, sheet);
    FUZZ_CHECK(!pages.empty());
    FUZZ_CHECK(pages.front().inkFrom == -std::numeric_limits<double>::infinity());
    FUZZ_CHECK(pages.back().inkTo == std::numeric_limits<double>::infinity());
    for (size_t i = 0; i < pages.size(); ++i) {
        FUZZ_CHECK(pages[i].inkFrom < pages[i].inkTo);
        FUZZ_CHECK(std::isfinite(pages[i].originY));
        if (i > 0) FUZZ_CHECK(pages[i].inkFrom == pages[i - 1].inkTo);
    }
    const double radius = sheet.dotDiameter * kUnitsPerInch / 2;
    const double length = sheet.pageLength * kUnitsPerInch;
    const double margin = sheet.topMargin * kUnitsPerInch;
    const double slack = 1e-6 * length;
    for (const DotRun& run : paper.runs()) {
        const double top = inkTop(run, radius), bottom = inkBottom(run, radius);
        auto page =
            std::upper_bound(pages.begin(), pages.end(), top, [](double y, const PageSpan& p) { return y < p.inkTo; });
        for (; page != pages.end() && page->inkFrom < bottom; ++page) {
            const double shownTop = margin + std::max(top, page->inkFrom) - page->originY;
            const double shownBottom = margin + std::min(bottom, page->inkTo) - page->originY;
            FUZZ_CHECK(shownTop >= -radius - slack);
            FUZZ_CHECK(shownBottom <= length + slack);
        }
    }
    const Canvas canvas = canvasFor(paper, sheet);
    FUZZ_CHECK(std::isfinite(canvas.width) && canvas.width > 0 && std::isfinite(canvas.height) && canvas.height > 0);
    FUZZ_CHECK(canvas.overflow >= 0);
}

}  // namespace tav::fuzz
