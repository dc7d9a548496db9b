#include "tools/preview/page_layout.h"

#include <algorithm>
#include <limits>

namespace tav::preview {

double inkTop(const DotRun& run, double radius) {
    return static_cast<double>(run.y + (firstPin(run.pins) - 1) * kPinPitchUnits) - radius;
}

double inkBottom(const DotRun& run, double radius) {
    return static_cast<double>(run.y + (lastPin(run.pins) - 1) * kPinPitchUnits) + radius;
}

namespace {

struct Block {
    double top;
    double bottom;
};

// Runs are ordered by line, and no dot reaches more than 9 pins below its
// line, so sweeping them in order and merging close extents yields the blocks.
std::vector<Block> inkBlocks(const Paper& paper, double radius) {
    std::vector<Block> blocks;
    for (const DotRun& run : paper.runs()) {
        const double top = inkTop(run, radius);
        const double bottom = inkBottom(run, radius);
        if (!blocks.empty() && top < blocks.back().bottom + kLabelGap) {
            blocks.back().bottom = std::max(blocks.back().bottom, bottom);
            blocks.back().top = std::min(blocks.back().top, top);
        } else {
            blocks.push_back({top, bottom});
        }
    }
    return blocks;
}

}  // namespace

std::vector<PageSpan> paginate(const Paper& paper, const SheetSettings& sheet) {
    const double radius = sheet.dotDiameter * kUnitsPerInch / 2;
    const double length = sheet.pageLength * kUnitsPerInch;
    const double margin = sheet.topMargin * kUnitsPerInch;
    constexpr double kEverything = std::numeric_limits<double>::infinity();

    std::vector<PageSpan> pages{{0, -kEverything, kEverything}};
    bool pageHasInk = false;
    for (Block block : inkBlocks(paper, radius)) {
        for (;;) {
            PageSpan& page = pages.back();
            const double pageEnd = page.originY - margin + length;
            if (block.bottom <= pageEnd) {
                pageHasInk = true;
                break;
            }
            const bool fitsOnFreshPage = block.bottom - block.top <= length - margin + radius;
            if (block.top >= pageEnd || (pageHasInk && fitsOnFreshPage)) {
                // The next page begins with this block, its first dot row at the margin.
                page.inkTo = block.top;
                pages.push_back({block.top + radius, block.top, kEverything});
            } else {
                // Taller than a page: cut it where the page ends; the paper goes on.
                page.inkTo = pageEnd;
                pages.push_back({pageEnd + margin, pageEnd, kEverything});
                block.top = pageEnd;
            }
            pageHasInk = false;
        }
    }
    return pages;
}

Canvas canvasFor(const Paper& paper, const SheetSettings& sheet) {
    const double radius = sheet.dotDiameter / 2;
    Canvas canvas;
    if (!paper.blank()) {
        const double right = sheet.leftMargin + static_cast<double>(paper.rightmostDotX()) / kUnitsPerInch + radius;
        canvas.overflow = std::max(0.0, right - sheet.paperWidth);
    }
    canvas.width = sheet.paperWidth + canvas.overflow + 2 * sheet.deskMargin;
    canvas.height = sheet.pageLength + 2 * sheet.deskMargin;
    return canvas;
}

}  // namespace tav::preview
