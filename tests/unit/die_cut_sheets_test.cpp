#include "platform/label_page/die_cut_sheets.h"

#include <gtest/gtest.h>

namespace tav::labelpage {
namespace {

// A printer's margins that reach into the outer labels give every label as
// much on both sides, so each stays centred on its die-cut label.
TEST(DieCutSheets, LabelMarginsAreThePrintersWhereTheyReachIntoTheLabels) {
    struct Row {
        const char* sheet;
        int paperMargin;                         // on every side, 1/100 mm
        int labelMarginAcross, labelMarginDown;  // on both sides
    };
    const Row rows[] = {
        {"avery-5160", 0, 0, 0},
        // The outer columns begin 0.15625 in (397) from either edge; the
        // rows 0.5 in from the top and bottom.
        {"avery-5160", 635, 635 - 397, 0},
        {"avery-5160", 1400, 1400 - 397, 1400 - 1270},
        // Its labels lie 4.70 mm from the sides and 10.90 mm from the top,
        // 10.7 mm from the bottom.
        {"avery-l7651", 500, 500 - 470, 0},
        {"avery-l7651", 5000, 1905, 1060},  // at most half the label
    };
    for (const Row& row : rows) {
        const LabelSheet sheet = *labelSheetNamed(row.sheet);
        PageMedia paper = sheetPaper(sheet);
        paper.leftMargin = paper.rightMargin = paper.topMargin = paper.bottomMargin = row.paperMargin;
        const PageMedia label = dieCutLabelMedia(sheet, paper);
        EXPECT_EQ(label.width, sheet.labelWidth);
        EXPECT_EQ(label.height, sheet.labelHeight);
        EXPECT_EQ(label.leftMargin, row.labelMarginAcross) << row.sheet << " " << row.paperMargin;
        EXPECT_EQ(label.rightMargin, row.labelMarginAcross) << row.sheet << " " << row.paperMargin;
        EXPECT_NEAR(label.topMargin, row.labelMarginDown, 1) << row.sheet << " " << row.paperMargin;
        EXPECT_EQ(label.bottomMargin, label.topMargin);
    }
}

TEST(DieCutSheets, PlacesAreAcrossThenDownInTheDotsOfEachDirection) {
    const LabelSheet sheet = *labelSheetNamed("avery-5160");
    // 300 x 150 dpi: the third label of the second row.
    const DotRect place = labelPlace(sheet, 5, {300, 150});
    EXPECT_EQ(place.x0, 1716);  // (0.15625 + 2 * 2.78125) in
    EXPECT_EQ(place.y0, 225);   // 1.5 in
    EXPECT_EQ(place.x1 - place.x0, 788);
    EXPECT_EQ(place.y1 - place.y0, 150);
}

// The words a fault ends with name the labels on the sheets that printed by
// their numbers, counted back from the first not printed.
TEST(DieCutSheets, TheSheetsPrintedAreNamedByTheirLabels) {
    struct Row {
        std::string cause;
        long firstNotPrinted;
        std::string told;
    };
    const std::string fault = "ipp://printer/ipp/print: the printer printed 2 of 3 pages";
    const Row rows[] = {
        {fault + sheetsPrintedWords(2, 60), 61, fault + "; 2 sheets printed, with labels 1 to 60"},
        {fault + sheetsPrintedWords(1, 30), 41, fault + "; 1 sheet printed, with labels 11 to 40"},
        {fault + sheetsPrintedWords(1, 1) + "; part of a label may have printed", 8,
         fault + "; 1 sheet printed, with label 7; part of a label may have printed"},
        {fault + sheetsPrintedWords(0, 0), 1, fault + "; no sheet printed"},
        {fault, 5, fault},
        // More labels than come before the first not printed: left as said.
        {fault + sheetsPrintedWords(1, 30), 30, fault + sheetsPrintedWords(1, 30)},
    };
    for (const Row& row : rows) EXPECT_EQ(withSheetLabelsNumbered(row.cause, row.firstNotPrinted), row.told);
}

}  // namespace
}  // namespace tav::labelpage
