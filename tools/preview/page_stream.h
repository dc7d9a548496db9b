#pragma once
// The page pipeline: the parser prints onto `paper()`, and every page is
// handed out as soon as no later byte of the stream can change it, with the
// ink that shows on it and the symbols that begin on it.  Ink is taken away
// once its pages are out, so memory follows a page, not the stream; and the
// ink held at once is bounded, so memory is bounded whatever the stream.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/preview/page_layout.h"
#include "tools/preview/paper.h"
#include "tools/preview/preview_error.h"
#include "tools/preview/symbol_tracker.h"

namespace tav::preview {

struct PageView {
    size_t number = 0;  // 1-based
    PageSpan span;
    const Paper& paper;              // holds every run that shows on the page, and others
    std::vector<SymbolBox> symbols;  // in print order

    bool shows(const DotRun& run, double radius) const {
        return inkBottom(run, radius) > span.inkFrom && inkTop(run, radius) < span.inkTo;
    }
    // Inches of ink right of the paper's right edge, 0 if none.
    double overhang(const SheetSettings& sheet) const;
};

// The most ink held at once, in the shapes it may be drawn with
// (mostInkShapes) and the symbols it may hold: a page of about 750 ordinary
// labels (a 10-character code at size 3 and a text line) or 160 of the
// widest.  Drawn at 2400 dpi, a page of this much ink takes about 65 MiB.
inline constexpr size_t mostInkHeld = size_t{1} << 19;
// Symbols a strip is matched against: those still open beside each other.
inline constexpr size_t mostSymbolsSideBySide = 1024;

// Print that would hold more than these at once, from page `page` on.
class InkLimitError : public PreviewError {
public:
    InkLimitError(size_t page, const std::string& what);
};

class PageStream {
public:
    using PageFn = std::function<void(const PageView&)>;

    PageStream(const SheetSettings& sheet, PageFn onPage);

    Paper& paper() { return paper_; }
    // After the parser has printed: `headLine` is where it prints next.
    void advance(int64_t headLine);
    void finish();

    size_t pagesOut() const { return pagesOut_; }
    // Units from column 0 to the right edge of the rightmost ink so far.
    double rightmostInk() const { return rightmostInk_; }

private:
    void takeNewInk();
    void handOutPages();

    SheetSettings sheet_;
    double radius_;
    PageFn onPage_;
    Paper paper_;
    PageCutter cutter_;
    SymbolTracker symbols_;
    size_t runsTaken_ = 0;
    size_t inkHeld_ = 0;  // mostInkShapes of the runs taken
    size_t pagesOut_ = 0;
    double rightmostInk_ = 0;
};

// A whole paper through the pipeline at once: all of it is held at once, so
// it raises InkLimitError past mostInkHeld.
void forEachPage(Paper paper, const SheetSettings& sheet, const PageStream::PageFn& onPage);

}  // namespace tav::preview
