// Cutting the printed paper into pages: labels stay whole, tall blocks are
// cut, pages follow each other without gaps, the pages handed out while the
// stream arrives are those of the whole stream, and PNG pages get names
// that sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/preview_label_stream.h"
#include "tools/preview/escp_model.h"
#include "tools/preview/page_layout.h"
#include "tools/preview/page_stream.h"
#include "tools/preview/png_page.h"

namespace tav::preview {
namespace {

using testingLabels::Bytes;
using test::operator+;

// `strips` one-column strips 22/216 inch apart, then a feed of `gap`/216.
void addBlock(Bytes& out, int strips, uint8_t gap) {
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
    const double radius = sheet.radiusUnits();
    const double length = sheet.pageLength * unitsPerInch;
    const double margin = sheet.topMargin * unitsPerInch;
    const std::vector<PageSpan> pages = paginate(parseStream(stream), sheet);

    ASSERT_EQ(pages.size(), 5u);  // 3 + 3 + 3 + 3 + 2 blocks
    size_t page = 0;
    for (const Extent& block : blockExtents(14, 8, 74, radius)) {
        while (block.top >= pages[page].inkTo) ++page;
        SCOPED_TRACE("block at " + std::to_string(block.top));
        EXPECT_GE(block.top, pages[page].inkFrom);
        EXPECT_LE(block.bottom, pages[page].inkTo);
        EXPECT_GE(block.top, pages[page].originY - margin - radius);
        EXPECT_LE(block.bottom, pages[page].originY - margin + length);
    }
    for (size_t i = 1; i < pages.size(); ++i) {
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
    const double length = sheet.pageLength * unitsPerInch;
    const double margin = sheet.topMargin * unitsPerInch;
    ASSERT_EQ(pages.size(), 4u);
    for (size_t i = 0; i + 1 < pages.size(); ++i) {
        EXPECT_DOUBLE_EQ(pages[i].inkTo, pages[i].originY - margin + length);
        EXPECT_DOUBLE_EQ(pages[i + 1].inkFrom, pages[i].inkTo);
        EXPECT_DOUBLE_EQ(pages[i + 1].originY - margin, pages[i].inkTo);  // paper goes on
    }
}

TEST(PreviewPageLayout, BlankStreamIsOneBlankPage) {
    const Bytes feeds{13, 10, 13, 10, 27, 50};
    EXPECT_EQ(paginate(parseStream(feeds), SheetSettings{}).size(), 1u);
}

// The stream in pieces of `piece` bytes through the page pipeline: the
// pages as they are handed out, and how much ink was held at most.
struct Streamed {
    std::vector<PageSpan> pages;
    size_t mostRunsHeld = 0;
};

Streamed streamPages(const Bytes& stream, const SheetSettings& sheet, size_t piece) {
    Streamed out;
    PageStream pages(sheet, [&](const PageView& page) {
        out.pages.push_back(page.span);
        out.mostRunsHeld = std::max(out.mostRunsHeld, page.paper.runs().size());
    });
    StreamParser parser(pages.paper());
    for (size_t at = 0; at < stream.size(); at += piece) {
        parser.feed(std::span<const uint8_t>(stream.data() + at, std::min(piece, stream.size() - at)));
        pages.advance(parser.headLine());
    }
    parser.finish();
    pages.finish();
    return out;
}

TEST(PreviewPageStream, PagesHandedOutWhileTheStreamArrivesAreThoseOfTheWholeStream) {
    Bytes stream;
    for (int i = 0; i < 30; ++i) addBlock(stream, 8, 74);
    addBlock(stream, 60, 74);  // one cut across pages
    const Bytes labels = testingLabels::labelRun("ABC", "PRICE 1.95", 3, 40);
    stream.insert(stream.end(), labels.begin(), labels.end());
    SheetSettings sheet;
    sheet.pageLength = 3;
    const std::vector<PageSpan> whole = paginate(parseStream(stream), sheet);
    for (size_t piece : {1, 7, 4096}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        const Streamed streamed = streamPages(stream, sheet, piece);
        ASSERT_EQ(streamed.pages.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(streamed.pages[i].originY, whole[i].originY);
            EXPECT_EQ(streamed.pages[i].inkFrom, whole[i].inkFrom);
            EXPECT_EQ(streamed.pages[i].inkTo, whole[i].inkTo);
        }
        // Memory follows a page: what is held never grows with the stream.
        if (piece == 1) {
            EXPECT_LT(streamed.mostRunsHeld, 2000u);
        }
    }
}

// A strip of `columns` columns alternating between all pins and none, then CR
// (and LF when `feed`): the worst ink per byte that bars can give.
Bytes alternatingStrip(int columns, bool feed) {
    Bytes out{27, 42, 1, static_cast<uint8_t>(columns & 255), static_cast<uint8_t>(columns >> 8)};
    for (int i = 0; i < columns; ++i) out.push_back(i % 2 == 0 ? 255 : 0);
    out.push_back(13);
    if (feed) out.push_back(10);
    return out;
}

struct HeldInkCase {
    const char* name;
    Bytes stream;
    std::string message;  // empty: the stream goes through
};

void PrintTo(const HeldInkCase& c, std::ostream* os) { *os << c.name; }

class PreviewPageStreamInk : public testing::TestWithParam<HeldInkCase> {};

TEST_P(PreviewPageStreamInk, IsBoundedWhateverTheStream) {
    const HeldInkCase& c = GetParam();
    std::string message;
    try {
        streamPages(c.stream, SheetSettings{}, 4096);
    } catch (const InkLimitError& e) {
        message = e.what();
    }
    EXPECT_EQ(message, c.message);
}

const std::string tooMuchInk =
    " holds more ink than the preview draws at once (more than 524288 dots and bar pieces, as from lines printed over "
    "and over); no output file is written";

INSTANTIATE_TEST_SUITE_P(
    All, PreviewPageStreamInk,
    testing::Values(
        HeldInkCase{"overprinted_strips", test::times(300, alternatingStrip(4000, false)), "page 1" + tooMuchInk},
        HeldInkCase{"overprinted_text", test::times(200, Bytes(80, 0xDB) + Bytes{13}), "page 1" + tooMuchInk},
        // Page 1 is out when the overprinting begins on page 2.
        HeldInkCase{"overprinted_on_page_2",
                    testingLabels::labelRun("123", "", 1, 12) + test::times(300, alternatingStrip(4000, false)),
                    "page 2" + tooMuchInk},
        HeldInkCase{"side_by_side", test::times(1100, Bytes{27, 42, 1, 2, 0, 255, 0}),
                    "page 1 holds more than 1024 bar codes side by side, more than the preview tells apart; no output "
                    "file is written"},
        // As much ink as the overprinted strips, 1.18 inches apart: a page holds nine strips at a time.
        HeldInkCase{"spread_over_pages", Bytes{27, 51, 255} + test::times(300, alternatingStrip(4000, true)), ""}),
    [](const testing::TestParamInfo<HeldInkCase>& info) { return std::string(info.param.name); });

TEST(PreviewPageStream, OverhangIsTheInkPastThePaperEdge) {
    Bytes stream{27, 42, 1, 0, 4};  // 1024 columns: 8.525 inches
    stream.resize(stream.size() + 1024, 255);
    SheetSettings sheet;
    double overhang = -1;
    forEachPage(parseStream(stream), sheet, [&](const PageView& page) { overhang = page.overhang(sheet); });
    EXPECT_DOUBLE_EQ(overhang, sheet.leftMargin + 1023.0 / 120 + sheet.dotDiameter / 2 - sheet.paperWidth);
}

TEST(PreviewPageLayout, PngPagesAreNumberedToSortBeforeTheExtension) {
    EXPECT_EQ(pngPageName("labels.png", 1, 1), "labels.png");
    EXPECT_EQ(pngPageName("out/labels.PNG", 3, 12), "out/labels-003.PNG");
    EXPECT_EQ(pngPageName("v1.2/labels", 2, 2), "v1.2/labels-002");
    EXPECT_EQ(pngPageName("labels.png", 999, 999), "labels-999.png");
    EXPECT_EQ(pngPageName("labels.png", 7, 1000), "labels-0007.png");
}

}  // namespace
}  // namespace tav::preview
