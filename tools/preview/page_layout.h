// Cutting the printed paper into pages and placing it on the sheet images.
//
// The stream's first line lies `topMargin` below the top of page 1 and the
// head's column 0 lies `leftMargin` right of the paper's left edge.  Ink that
// is separated by less than kLabelGap belongs to one block (for the label
// program: one label); a block that does not fit on the rest of a page starts
// the next page, unless it alone is taller than a page, when it is cut.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/preview/paper.h"

namespace tav::preview {

inline constexpr double kLabelGap = kUnitsPerInch / 8.0;

struct SheetSettings {
    double paperWidth = 8.0;        // inches
    double pageLength = 11.0;       // inches
    double leftMargin = 0.25;       // inches, paper edge to the centre of column 0
    double topMargin = 0.25;        // inches, top of a page to its first dot row
    double dotDiameter = 1.0 / 72;  // inches
    double deskMargin = 0.25;       // inches of background drawn around the paper
};

// One page: the stream line `originY` is drawn `topMargin` below the top of
// the page; it shows the dots whose ink reaches into [inkFrom, inkTo).
struct PageSpan {
    double originY = 0;
    double inkFrom = 0;
    double inkTo = 0;
};

std::vector<PageSpan> paginate(const Paper& paper, const SheetSettings& sheet);

// The drawn picture of one page, in inches: the paper, and around it the
// desk, widened to the right when the ink goes past the paper's edge.
struct Canvas {
    double width = 0;
    double height = 0;
    double overflow = 0;  // inches of ink right of the paper's edge, 0 if none
};

Canvas canvasFor(const Paper& paper, const SheetSettings& sheet);

// Vertical extent of a run's ink, in units.
double inkTop(const DotRun& run, double radius);
double inkBottom(const DotRun& run, double radius);

}  // namespace tav::preview
