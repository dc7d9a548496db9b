#include "tools/preview/page_layout.h"

#include <algorithm>

namespace tav::preview {

PageCutter::PageCutter(const SheetSettings& sheet)
    : radius_(sheet.radiusUnits()),
      length_(sheet.pageLength * unitsPerInch),
      margin_(sheet.topMargin * unitsPerInch),
      current_{0, -everything, everything} {}

// Runs arrive ordered by line, and no dot reaches more than 9 pins below its
// line, so merging close extents in arrival order yields the blocks.
void PageCutter::addInk(double top, double bottom) {
    if (block_ && top < block_->bottom + labelGap) {
        block_->top = std::min(block_->top, top);
        block_->bottom = std::max(block_->bottom, bottom);
        return;
    }
    if (block_) place(true);
    block_ = Block{top, bottom};
}

void PageCutter::headAt(double line) {
    settled_ = std::max(settled_, line - radius_);
    if (!block_) return;
    if (settled_ >= block_->bottom + labelGap) {
        place(true);
        block_.reset();
    } else {
        place(false);
    }
}

void PageCutter::finish() {
    if (block_) place(true);
    block_.reset();
    settled_ = everything;
    decided_.push_back(current_);
    current_ = PageSpan{};
}

void PageCutter::endPageAt(double inkTo, double nextOrigin) {
    current_.inkTo = inkTo;
    decided_.push_back(current_);
    current_ = PageSpan{nextOrigin, inkTo, everything};
    pageHasInk_ = false;
}

// Puts the current block on the pages.  Before the block is final it may
// still grow, so only the cuts that no later ink can change are made.
void PageCutter::place(bool final) {
    Block& block = *block_;
    for (;;) {
        const double pageEnd = current_.originY - margin_ + length_;
        if (block.bottom <= pageEnd) {
            if (final) pageHasInk_ = true;
            return;
        }
        if (!final && block.top > settled_) return;  // later ink may still reach above it
        const bool fitsOnFreshPage = block.bottom - block.top <= length_ - margin_ + radius_;
        if (block.top >= pageEnd || (pageHasInk_ && fitsOnFreshPage)) {
            if (!final && block.top < pageEnd) return;  // it may yet grow too tall to move
            // The next page begins with this block, its first dot row at the margin.
            endPageAt(block.top, block.top + radius_);
        } else {
            // Taller than a page: cut it where the page ends; the paper goes on.
            endPageAt(pageEnd, pageEnd + margin_);
            block.top = pageEnd;
        }
    }
}

std::optional<PageSpan> PageCutter::takePage() {
    if (decided_.empty() || decided_.front().inkTo > settled_) return std::nullopt;
    const PageSpan page = decided_.front();
    decided_.erase(decided_.begin());
    return page;
}

std::vector<PageSpan> paginate(const Paper& paper, const SheetSettings& sheet) {
    PageCutter cutter(sheet);
    const double radius = sheet.radiusUnits();
    for (const DotRun& run : paper.runs()) cutter.addInk(inkTop(run, radius), inkBottom(run, radius));
    cutter.finish();
    std::vector<PageSpan> pages;
    while (auto page = cutter.takePage()) pages.push_back(*page);
    return pages;
}

}  // namespace tav::preview
