#pragma once
// Where labels go on the media's pages. On label stock a page is one label,
// placed at the printable area's top left corner. On sheet media (letter,
// A4) labels tile the printable area left to right and top to bottom at
// their own size, like a sheet of labels. A label that does not fit the
// printable area is refused, with the cause in words.
#include <optional>
#include <string>

#include "platform/label_page/label_art.h"
#include "platform/label_page/page_bitmap.h"
#include "platform/label_page/page_media.h"

namespace tav::labelpage {

struct SheetPlan {
    int pageWidth = 0, pageHeight = 0;  // dots
    int left = 0, top = 0;              // the printable area's top left corner
    int across = 1, down = 1;
    int labelsPerPage() const { return across * down; }
    // Pages a run of `labels` takes.
    int pagesFor(int labels) const { return (labels + labelsPerPage() - 1) / labelsPerPage(); }
};

struct PlanResult {
    std::optional<SheetPlan> plan;
    // When nothing fits: "the label is 4.30 x 1.00 in; the media oe_2x1-label
    // is 2.00 x 1.00 in".
    std::string cause;
};

PlanResult planSheet(const LabelArt& art, const PageMedia& media, Resolution resolution);

// A page holding `labels` labels (1 to labelsPerPage) in the first places.
PageBitmap drawPage(const LabelArt& art, const SheetPlan& plan, int labels);

}  // namespace tav::labelpage
