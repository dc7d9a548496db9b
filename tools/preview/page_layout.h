#pragma once
// Cutting the printed paper into pages.
//
// The stream's first line lies `topMargin` below the top of page 1 and the
// head's column 0 lies `leftMargin` right of the paper's left edge.  Ink that
// is separated by less than labelGap belongs to one block (for the label
// program: one label); a block that does not fit on the rest of a page starts
// the next page, unless it alone is taller than a page, when it is cut.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "tools/preview/paper.h"

namespace tav::preview {

inline constexpr double labelGap = unitsPerInch / 8.0;
inline constexpr double everything = std::numeric_limits<double>::infinity();

struct SheetSettings {
    double paperWidth = 8.0;        // inches
    double pageLength = 11.0;       // inches
    double leftMargin = 0.25;       // inches, paper edge to the centre of column 0
    double topMargin = 0.25;        // inches, top of a page to its first dot row
    double dotDiameter = 1.0 / 72;  // inches

    double radiusUnits() const { return dotDiameter * unitsPerInch / 2; }
};

// One page: the stream line `originY` is drawn `topMargin` below the top of
// the page; it shows the dots whose ink reaches into [inkFrom, inkTo).
struct PageSpan {
    double originY = 0;
    double inkFrom = -everything;
    double inkTo = everything;

    // Where stream line y lies on the page, in units below its top edge.
    double pageY(double y, const SheetSettings& sheet) const { return y - originY + sheet.topMargin * unitsPerInch; }
};

// Vertical extent of a run's ink, in units.
inline double inkTop(const DotRun& run, double radius) {
    return static_cast<double>(run.y + (firstPin(run.pins) - 1) * pinPitchUnits) - radius;
}
inline double inkBottom(const DotRun& run, double radius) {
    return static_cast<double>(run.y + (lastPin(run.pins) - 1) * pinPitchUnits) + radius;
}

// Makes the pages while the ink arrives, in print order.  A page is handed
// out once no later ink can land on it.
class PageCutter {
public:
    explicit PageCutter(const SheetSettings& sheet);

    void addInk(double top, double bottom);
    // No ink that comes later reaches above `line` less a dot radius.
    void headAt(double line);
    void finish();

    // The next page that nothing can change any more, if there is one.
    std::optional<PageSpan> takePage();
    // The next page that has its end, whether or not later ink may still
    // land on it (the caller waits for headAt to settle it).
    const PageSpan* peekDecided() const { return decided_.empty() ? nullptr : &decided_.front(); }
    double settled() const { return settled_; }

private:
    struct Block {
        double top, bottom;
    };
    void place(bool final);
    void endPageAt(double inkTo, double nextOrigin);

    double radius_, length_, margin_;
    std::vector<PageSpan> decided_;  // pages with their end, not yet taken
    PageSpan current_;
    bool pageHasInk_ = false;
    std::optional<Block> block_;
    double settled_ = -everything;
};

// Every page of a whole paper at once.
std::vector<PageSpan> paginate(const Paper& paper, const SheetSettings& sheet);

}  // namespace tav::preview
