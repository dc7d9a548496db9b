/*
 * Cuts a growing print into pages and passes each to a callback once nothing later can change it.
 * Both advance and finish first feed the new runs to the page cutter and the new strips to the
 * symbol tracker, then hand out the pages that are settled. Runs stay on the paper until a page
 * containing their lower edge has gone out, so what is held follows the open pages.
 */
#include "tools/preview/page_stream.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "tools/preview/ink_shapes.h"

namespace tav::preview {

// Works in units from column 0 and converts at the end. With a left margin of 0.25 inch, 8-inch
// paper and ink reaching 8640 units, the overhang is 0.25 + 8 - 8 = 0.25 inch.
double PageView::overhang(const SheetSettings& sheet) const {
    const double radius = sheet.radiusUnits();
    double right = 0;
    bool inked = false;
    for (const DotRun& run : paper.runs()) {
        if (!shows(run, radius)) continue;
        inked = true;
        right = std::max(right, static_cast<double>(rightmostDotX(run)));
    }
    if (!inked) return 0;
    return std::max(0.0, sheet.leftMargin + (right + radius) / unitsPerInch - sheet.paperWidth);
}

InkLimitError::InkLimitError(size_t page, const std::string& what)
    : PreviewError("page " + std::to_string(page) + " holds " + what + "; no output file is written") {}

PageStream::PageStream(const SheetSettings& sheet, PageFn onPage)
    : sheet_(sheet), radius_(sheet.radiusUnits()), onPage_(std::move(onPage)), cutter_(sheet), symbols_(radius_) {}

void PageStream::takeNewInk() {
    const auto& runs = paper_.runs();
    // runsTaken_ counts the runs at the front of the paper that are already reported, so each call
    // goes on where the last one stopped.
    for (; runsTaken_ < runs.size(); ++runsTaken_) {
        const DotRun& run = runs[runsTaken_];
        cutter_.addInk(inkTop(run, radius_), inkBottom(run, radius_));
        rightmostInk_ = std::max(rightmostInk_, static_cast<double>(rightmostDotX(run)) + radius_);
        inkHeld_ += mostInkShapes(run, sheet_.dotDiameter * unitsPerInch);
    }
    for (const GraphicsStrip& strip : paper_.strips()) {
        if (symbols_.openCount() >= mostSymbolsSideBySide) {
            throw InkLimitError(pagesOut_ + 1, "more than " + std::to_string(mostSymbolsSideBySide) +
                                                   " bar codes side by side, more than the preview tells apart");
        }
        symbols_.addStrip(strip);
    }
    // Only runs are needed for drawing, so all strips go at once and the next call starts again at
    // strip 0.
    paper_.dropFront(0, paper_.strips().size());
    if (inkHeld_ + symbols_.held() > mostInkHeld) {
        throw InkLimitError(pagesOut_ + 1, "more ink than the preview draws at once (more than " +
                                               std::to_string(mostInkHeld) +
                                               " dots and bar pieces, as from lines printed over and over)");
    }
}

void PageStream::advance(int64_t headLine) {
    takeNewInk();
    cutter_.headAt(static_cast<double>(headLine));
    symbols_.headAt(headLine);
    handOutPages();
}

void PageStream::finish() {
    takeNewInk();
    cutter_.finish();
    symbols_.finish();
    handOutPages();
}

void PageStream::handOutPages() {
    for (const PageSpan* next; (next = cutter_.peekDecided()) != nullptr;) {
        // A page waits while its ink reaches below the settled line or a symbol above its end is
        // still undecided. Pages go out in order, so the later ones wait too.
        if (next->inkTo > cutter_.settled() || symbols_.undecidedAbove(next->inkTo)) return;
        const PageSpan span = *cutter_.takePage();
        // The view refers to the live paper, so its runs must be read during the callback; they
        // may be dropped right after it.
        PageView view{++pagesOut_, span, paper_, symbols_.takeBeginningAbove(span.inkTo)};
        onPage_(view);
        // Ink that ends on this page is done with; the first run still
        // reaching further holds the ones behind it.
        size_t done = 0;
        const auto& runs = paper_.runs();
        for (; done < runsTaken_ && inkBottom(runs[done], radius_) <= span.inkTo; ++done) {
            inkHeld_ -= mostInkShapes(runs[done], sheet_.dotDiameter * unitsPerInch);
        }
        paper_.dropFront(done, 0);
        // Keeps the count in step with the shortened deque: with 10 runs taken and 4 dropped, 6
        // remain taken.
        runsTaken_ -= done;
    }
}

void forEachPage(Paper paper, const SheetSettings& sheet, const PageStream::PageFn& onPage) {
    PageStream stream(sheet, onPage);
    stream.paper() = std::move(paper);
    stream.finish();
}

}  // namespace tav::preview
