/*
 * Makes each label's page once through the page maker, plans where it goes on the media and
 * remembers the outcome. The drawing functions then copy the planned label onto a blank page,
 * place by place.
 */
#include "platform/label_page/made_label_pages.h"

#include <algorithm>

namespace tav::labelpage {

MadeLabelPages::MadeLabelPages(const LabelPageMaker* maker, PageMedia media, Resolution resolution)
    : maker_(maker), media_(std::move(media)), resolution_(resolution) {}

// Refusals are remembered like made labels, so asking again for a refused label gives the same
// answer without another attempt.
const MadeLabel& MadeLabelPages::made(const PrinterLabel& label) {
    for (const auto& [key, made] : made_)
        if (key.sameLabel(label)) return made;
    MadeLabel made;
    if (!maker_) {
        made.refusal = "the labels' pages cannot be made here";
    } else {
        MadePage page = maker_->makePage(label, media_, resolution_);
        made.notes = std::move(page.notes);
        if (!page.page) {
            made.refusal = std::move(page.refusal);
        } else {
            // The plan reads the page's size, so it comes before the page is moved into the
            // result.
            const PlanResult planned = planLabelPages(*page.page, media_, resolution_);
            if (planned.plan) {
                made.plan = *planned.plan;
                made.label = std::move(page.page);
            } else {
                made.refusal = planned.cause;
            }
        }
    }
    PrinterLabel key = label;
    key.bytes.clear();
    // Appending to a deque leaves its elements where they are, which keeps references handed out
    // earlier valid.
    made_.emplace_back(std::move(key), std::move(made));
    return made_.back().second;
}

PlanResult planLabelPages(const PageBitmap& label, const PageMedia& media, Resolution resolution) {
    if (!isSheet(media)) {
        SheetPlan plan;
        plan.pageWidth = label.width();
        plan.pageHeight = label.height();
        if (plan.pageWidth <= 0 || plan.pageHeight <= 0) return {std::nullopt, "the label's page is empty"};
        return {plan, {}};
    }
    // The sheet's plan for a label of the page's size.
    LabelArt art;
    // Only the size is filled in; the art stays without rectangles because it serves for planning,
    // not drawing.
    art.width = label.width();
    art.height = label.height();
    return planSheet(art, media, resolution);
}

PageBitmap drawLabelsPage(const PageBitmap& label, const SheetPlan& plan, int labels) {
    PageBitmap page(plan.pageWidth, plan.pageHeight);
    // With no places in the plan this gives 0, so the loop never divides by plan.across.
    labels = std::clamp(labels, 0, plan.labelsPerPage());
    for (int i = 0; i < labels; ++i)
        copyLabelPage(page, label, plan.left + (i % plan.across) * label.width(),
                      plan.top + (i / plan.across) * label.height());
    return page;
}

void copyLabelPage(PageBitmap& page, const PageBitmap& label, int x, int y) {
    for (int row = 0; row < label.height(); ++row) {
        for (int from = 0; from < label.width();) {
            if (!label.black(from, row)) {
                ++from;
                continue;
            }
            // Each run of black dots becomes one fill: dots 3 to 5 of a row fill x + 3 up to, not
            // including, x + 6.
            int to = from;
            while (to < label.width() && label.black(to, row)) ++to;
            page.fill({x + from, y + row, x + to, y + row + 1});
            from = to;
        }
    }
}

}  // namespace tav::labelpage
