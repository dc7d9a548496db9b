#pragma once
// The page pipeline: the parser prints onto `paper()`, and every page is
// handed out as soon as no later byte of the stream can change it, with the
// ink that shows on it and the symbols that begin on it.  Ink is taken away
// once its pages are out, so memory follows a page, not the stream.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/preview/page_layout.h"
#include "tools/preview/paper.h"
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

class PageStream {
public:
    using PageFn = std::function<void(const PageView&)>;

    // With `keepInk` false only the pages are counted: the ink is dropped
    // as soon as the pages are cut and no symbols are looked for.
    PageStream(const SheetSettings& sheet, bool keepInk, PageFn onPage);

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
    bool keepInk_;
    PageFn onPage_;
    Paper paper_;
    PageCutter cutter_;
    SymbolTracker symbols_;
    size_t runsTaken_ = 0;
    size_t pagesOut_ = 0;
    double rightmostInk_ = 0;
};

// A whole paper through the pipeline at once.
void forEachPage(Paper paper, const SheetSettings& sheet, const PageStream::PageFn& onPage);

}  // namespace tav::preview
