/*
 * Works out how many labels fit a page and draws them there. planSheet converts the media's size
 * and margins to dots and returns either a plan or a cause in words; drawPage copies the label's
 * rectangles to the first places of that plan. Both need the same art, since its size is the
 * spacing between places.
 */
#include "platform/label_page/label_sheet.h"

#include <algorithm>
#include <cstdio>

namespace tav::labelpage {

namespace {

std::string inches(int dots, int dotsPerInch) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(dots) / dotsPerInch);
    return text;
}

std::string inchesOf(int hundredthsMm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(hundredthsMm) / hundredthsMmPerInch);
    return text;
}

}  // namespace

PlanResult planSheet(const LabelArt& art, const PageMedia& media, Resolution resolution) {
    SheetPlan plan;
    plan.pageWidth = dotsOf(media.width, resolution.x);
    plan.pageHeight = dotsOf(media.height, resolution.y);
    plan.left = dotsOf(media.leftMargin, resolution.x);
    plan.top = dotsOf(media.topMargin, resolution.y);
    const int printableWidth = plan.pageWidth - plan.left - dotsOf(media.rightMargin, resolution.x);
    const int printableHeight = plan.pageHeight - plan.top - dotsOf(media.bottomMargin, resolution.y);
    // Refusing an empty label here also keeps the divisions below from dividing by zero.
    if (art.width > printableWidth || art.height > printableHeight || art.width <= 0 || art.height <= 0) {
        return {std::nullopt, "the label is " + inches(art.width, resolution.x) + " x " +
                                  inches(art.height, resolution.y) + " in; the media " + mediaShortName(media.name) +
                                  " is " + inchesOf(media.width) + " x " + inchesOf(media.height) + " in"};
    }
    // Other media keep the plan's default of one label. A printable area of 1600 x 2100 dots holds
    // 700 x 300 labels 2 across and 7 down.
    if (isSheet(media)) {
        plan.across = printableWidth / art.width;
        plan.down = printableHeight / art.height;
    }
    return {plan, {}};
}

PageBitmap drawPage(const LabelArt& art, const SheetPlan& plan, int labels) {
    PageBitmap page(plan.pageWidth, plan.pageHeight);
    labels = std::clamp(labels, 0, plan.labelsPerPage());
    for (int i = 0; i < labels; ++i) {
        // Places fill row by row: with 2 across, i = 3 lands in the second column of the second
        // row.
        const int x = plan.left + (i % plan.across) * art.width;
        const int y = plan.top + (i / plan.across) * art.height;
        for (const DotRect& r : art.rects) page.fill({r.x0 + x, r.y0 + y, r.x1 + x, r.y1 + y});
    }
    return page;
}

}  // namespace tav::labelpage
