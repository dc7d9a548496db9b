#pragma once
// What every pagination of a parsed paper must hold, whatever the sheet.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tools/preview/page_layout.h"

namespace tav::fuzz {

// Pages follow each other without gaps from -infinity to +infinity, and the
// ink each page shows, drawn at its place on the page, stays on that page (a
// dot row at a zero top margin may stick out by its radius).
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
    const double radius = sheet.radiusUnits();
    const double length = sheet.pageLength * unitsPerInch;
    const double slack = 1e-6 * length;
    for (const DotRun& run : paper.runs()) {
        const double top = inkTop(run, radius), bottom = inkBottom(run, radius);
        auto page =
            std::upper_bound(pages.begin(), pages.end(), top, [](double y, const PageSpan& p) { return y < p.inkTo; });
        for (; page != pages.end() && page->inkFrom < bottom; ++page) {
            FUZZ_CHECK(page->pageY(std::max(top, page->inkFrom), sheet) >= -radius - slack);
            FUZZ_CHECK(page->pageY(std::min(bottom, page->inkTo), sheet) <= length + slack);
        }
    }
}

}  // namespace tav::fuzz
