#pragma once
// The pages of a rendered run's labels, made from the labels themselves by a
// page maker (label_page_maker.h): each distinct label is made, and read
// back, once, and placed on the media: on label stock its page is the
// media's page; on sheet media (letter, A4) its page, of its own stock size,
// tiles the printable area left to right and top to bottom.
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/label_page/label_page_maker.h"
#include "platform/label_page/label_sheet.h"
#include "platform/label_page/page_bitmap.h"
#include "platform/label_page/page_media.h"
#include "platform/printer_label/printer_label.h"

namespace tav::labelpage {

struct MadeLabel {
    std::optional<PageBitmap> label;  // the label's own page; nothing when refused
    SheetPlan plan;                   // where it goes on the media's pages
    std::string refusal;              // why it was refused, in words
    std::vector<std::string> notes;   // what the user is told of it
};

class MadeLabelPages {
public:
    // Without a maker every label is refused.
    MadeLabelPages(const LabelPageMaker* maker, PageMedia media, Resolution resolution);

    // The label made (the first time it is asked for) and placed; the
    // reference holds as long as this does.
    const MadeLabel& made(const PrinterLabel& label);

    const PageMedia& media() const { return media_; }
    Resolution resolution() const { return resolution_; }

private:
    const LabelPageMaker* maker_;
    PageMedia media_;
    Resolution resolution_;
    std::deque<std::pair<PrinterLabel, MadeLabel>> made_;
};

// Where a label's own page goes on the media: on label stock the page is the
// media's (its size as made); on sheet media it tiles the printable area. A
// label larger than the printable area is refused with the cause.
PlanResult planLabelPages(const PageBitmap& label, const PageMedia& media, Resolution resolution);

// A page holding `labels` copies of the label (1 to labelsPerPage) in the
// first places.
PageBitmap drawLabelsPage(const PageBitmap& label, const SheetPlan& plan, int labels);

// The label's page copied onto `page` with its top left corner at x, y.
void copyLabelPage(PageBitmap& page, const PageBitmap& label, int x, int y);

}  // namespace tav::labelpage
