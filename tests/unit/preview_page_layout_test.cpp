// Cutting the printed paper into pages: labels stay whole, tall blocks are
// cut, pages follow each other without gaps, and PNG pages get their names.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/preview/page_layout.h"
#include "tools/preview/page_render.h"
#include "tools/preview/stream_parser.h"

namespace tav::preview {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `strips` one-column strips 22/216 inch apart, then a feed of `gap`/216.
void addBlock(Bytes& out, int strips, std::uint8_t gap) {
    out.insert(out.end(), {27, 51, 22});
    for (int i = 0; i < strips; ++i) out.insert(out.end(), {27, 42, 1, 1, 0, 255, 13, 10});
    out.insert(out.end(), {27, 51, gap, 13, 10});
}

struct Extent {
    double top, bottom;
};

std::vector<Extent> blockExtents(int blocks, int strips, int gap, double radius) {
    std::vector<Extent> out;
    double line = 0;
    for (int i = 0; i < blocks; ++i) {
        out.push_back({line - radius, line + (strips - 1) * 110 + 105 + radius});
        line += strips * 110 + gap * 5;
    }
    return out;
}

TEST(PreviewPageLayout, BlocksThatFitAPageAreNeverCut) {
    Bytes stream;
    for (int i = 0; i < 14; ++i) addBlock(stream, 8, 74);  // 0.82 inches of ink, 1.16 inches apart
    SheetSettings sheet;
    sheet.pageLength = 4;
    const double radius = sheet.dotDiameter * kUnitsPerInch / 2;
    const double length = sheet.pageLength * kUnitsPerInch;
    const double margin = sheet.topMargin * kUnitsPerInch;
    const std::vector<PageSpan> pages = paginate(parseStream(stream), sheet);

    ASSERT_EQ(pages.size(), 5u);  // 3 + 3 + 3 + 3 + 2 blocks
    std::size_t page = 0;
    for (const Extent& block : blockExtents(14, 8, 74, radius)) {
        while (block.top >= pages[page].inkTo) ++page;
        SCOPED_TRACE("block at " + std::to_string(block.top));
        EXPECT_GE(block.top, pages[page].inkFrom);
        EXPECT_LE(block.bottom, pages[page].inkTo);
        EXPECT_GE(block.top, pages[page].originY - margin - radius);
        EXPECT_LE(block.bottom, pages[page].originY - margin + length);
    }
    for (std::size_t i = 1; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].inkFrom, pages[i - 1].inkTo);
        EXPECT_EQ(pages[i].originY, pages[i].inkFrom + radius);  // first dot row at the margin
    }
}

TEST(PreviewPageLayout, BlockTallerThanAPageIsCutWherePagesEnd) {
    Bytes stream;
    addBlock(stream, 60, 74);  // 60 strips: 6.1 inches of bars
    SheetSettings sheet;
    sheet.pageLength = 2;
    const std::vector<PageSpan> pages = paginate(parseStream(stream), sheet);
    const double length = sheet.pageLength * kUnitsPerInch;
    const double margin = sheet.topMargin * kUnitsPerInch;
    ASSERT_EQ(pages.size(), 4u);
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
        EXPECT_DOUBLE_EQ(pages[i].inkTo, pages[i].originY - margin + length);
        EXPECT_DOUBLE_EQ(pages[i + 1].inkFrom, pages[i].inkTo);
        EXPECT_DOUBLE_EQ(pages[i + 1].originY - margin, pages[i].inkTo);  // paper goes on
    }
}

TEST(PreviewPageLayout, BlankStreamIsOneBlankPage) {
    const Bytes feeds{13, 10, 13, 10, 27, 50};
    EXPECT_EQ(paginate(parseStream(feeds), SheetSettings{}).size(), 1u);
    EXPECT_DOUBLE_EQ(canvasFor(parseStream(feeds), SheetSettings{}).overflow, 0);
}

TEST(PreviewPageLayout, InkPastTheRightEdgeWidensTheCanvas) {
    Bytes stream{27, 42, 1, 0, 4};  // 1024 columns: 8.525 inches
    stream.resize(stream.size() + 1024, 255);
    SheetSettings sheet;
    const Canvas canvas = canvasFor(parseStream(stream), sheet);
    const double right = sheet.leftMargin + 1023.0 / 120 + sheet.dotDiameter / 2;
    EXPECT_DOUBLE_EQ(canvas.overflow, right - sheet.paperWidth);
    EXPECT_DOUBLE_EQ(canvas.width, right + 2 * sheet.deskMargin);
}

TEST(PreviewPageLayout, PngPagesAreNumberedBeforeTheExtension) {
    EXPECT_EQ(pngPageNames("labels.png", 1), std::vector<std::string>{"labels.png"});
    EXPECT_EQ(pngPageNames("out/labels.PNG", 3),
              (std::vector<std::string>{"out/labels-1.PNG", "out/labels-2.PNG", "out/labels-3.PNG"}));
    EXPECT_EQ(pngPageNames("v1.2/labels", 2), (std::vector<std::string>{"v1.2/labels-1", "v1.2/labels-2"}));
}

}  // namespace
}  // namespace tav::preview
