// Labels redrawn for printers that take pages: the bars in whole printer
// dots, the text in the draft font's dots, quiet zones, the fit check, sheets
// of labels, and the PWG raster the pages travel in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/label_page/label_art.h"
#include "platform/label_page/label_sheet.h"
#include "platform/label_page/page_media.h"
#include "platform/label_page/pwg_raster.h"
#include "tests/support/code39_standard.h"
#include "tests/support/expected_labels.h"
#include "tests/support/page_decode.h"

namespace tav::labelpage {
namespace {

// Follows a label from the bytes for a 9-pin printer to a page and back. labelArtOfStream turns
// the bytes into rectangles of dots, planSheet places them on a media or says why they do not fit,
// drawPage inks the bitmap and appendPwgPage packs it. The art is already in dots, so the plan
// must be given the same resolution. Results are read back with decoders kept apart from the
// drawing code. Media sizes are in hundredths of a millimetre, so 4 inches are 10160.
const PageMedia label4x1{"oe_4x1-label_4x1in", 10160, 2540, 0, 0, 0, 0};

// The line in plain characters gets the asterisks that Code 39 uses as start and stop, while the
// code itself is passed without them. The default text is two blanks, which leaves the text line
// empty.
test::PrinterBytes label(const std::string& code, int size, const std::string& text = "  ") {
    return test::barCodedLabel(text, "*" + code + "*", code, size);
}

// Unpacks a row to one entry per dot, the form in which decodeRow measures bars and spaces.
test::DotRow rowOf(const PageBitmap& page, int y) {
    test::DotRow row(static_cast<size_t>(page.width()));
    for (int x = 0; x < page.width(); ++x) row[static_cast<size_t>(x)] = page.black(x, y);
    return row;
}

// The row through the middle of the bars: the lowest row a bar covers and
// the highest, averaged.
int barRow(const LabelArt& art) { return (art.rects.front().y0 + art.rects.front().y1) / 2; }

// The parameter is the dpi, used both across and down.
class LabelArtAtResolution : public testing::TestWithParam<int> {};

TEST_P(LabelArtAtResolution, EverySizeHasUniformWholeDotElementsQuietZonesAndReadsBack) {
    const int dpi = GetParam();
    const std::string code = "AB12-34";
    for (int size = 1; size <= 5; ++size) {
        SCOPED_TRACE("size " + std::to_string(size));
        const LabelArt art = labelArtOfStream(label(code, size), {dpi, dpi});
        // Six inches of width and no margins, so that even size 5 fits and the label starts at the
        // page's left edge.
        const auto plan = planSheet(art, {"oe_6x2-label_6x2in", 15240, 5080, 0, 0, 0, 0}, {dpi, dpi});
        ASSERT_TRUE(plan.plan) << plan.cause;
        const PageBitmap page = drawPage(art, *plan.plan, 1);

        // A single row through the bars is enough, and it must hold exactly one symbol.
        const auto symbols = test::decodeRow(rowOf(page, barRow(art)));
        ASSERT_EQ(symbols.size(), 1u);
        EXPECT_EQ(symbols[0].text, code);
        // Exactly two widths, wide at least twice narrow.
        for (int w : symbols[0].widths) EXPECT_TRUE(w == art.narrowDots || w == art.wideDots) << w;
        EXPECT_GE(art.wideDots, 2 * art.narrowDots);
        // The quiet zone: 10 narrow elements of white on both sides, inside the label.
        EXPECT_EQ(symbols[0].leftQuiet, 10 * art.narrowDots);
        // On the left the zone is exact because the label starts at the page's edge. On the right
        // the white runs on past the label to the end of the page, so it can be longer.
        EXPECT_GE(symbols[0].rightQuiet, 10 * art.narrowDots);
        // Within 25% of the 9-pin symbol's width.
        const test::PrintedWidths w = test::printedWidths(size);
        // The seven characters and the start and stop make nine.
        const int characters = static_cast<int>(code.size()) + 2;
        int columns = 0;
        for (int c = 0; c < characters; ++c) {
            // The asterisk stands at both ends and the code's characters between them, shifted by
            // one. Elements alternate from a bar, so an even index is a bar and an odd one a
            // space, and '1' marks a wide one.
            const std::string elements = test::elementsOf(c == 0 || c == characters - 1 ? '*' : code[c - 1]);
            for (size_t e = 0; e < elements.size(); ++e) {
                const bool wide = elements[e] == '1';
                columns += e % 2 == 0 ? (wide ? w.wideBar : w.narrowBar) : (wide ? w.wideSpace : w.narrowSpace);
            }
            // A narrow space parts two characters, and none follows the last: eight gaps for nine
            // characters.
            if (c + 1 < characters) columns += w.narrowSpace;
        }
        int dots = 0;
        for (int width : symbols[0].widths) dots += width;
        // Both widths are compared in inches, since one is in dots at this dpi and the other in
        // columns of 1/120 inch.
        EXPECT_NEAR(static_cast<double>(dots) / dpi, columns / 120.0, 0.25 * columns / 120.0);

        // A second reading, by ZBar over the whole page, so the result does not rest on the tests'
        // own decoder alone.
        const auto read = test::zbarRead(page.width(), page.height(), [&](int x, int y) { return page.black(x, y); });
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0], code);
    }
}

// Three resolutions with five sizes each give fifteen labels.
INSTANTIATE_TEST_SUITE_P(Dpi, LabelArtAtResolution, testing::Values(203, 300, 600));

TEST(LabelArt, At203DpiAColumnOf120thInchIsTwoDotsAndTheBarsKeepTheirHeight) {
    // A column is 203 / 120 = 1.7 dots, which becomes 2, and a wide element is three of those.
    const LabelArt art = labelArtOfStream(label("123", 1), {203, 203});
    EXPECT_EQ(art.narrowDots, 2);
    EXPECT_EQ(art.wideDots, 6);
    // Bars 112/216 inch tall, every bar alike, below the text line's 28/216.
    for (const DotRect& r : art.rects) {
        // A dot of text is about 3 dots tall here and a bar 106, so 50 parts them clearly.
        if (r.y1 - r.y0 < 50) continue;  // text dots
        EXPECT_EQ(r.y0, std::lround(28.0 / 216 * 203));
        // Top and bottom are rounded each by itself and then subtracted: 132 - 26 = 106. Rounding
        // the height alone would give 105 and fail.
        EXPECT_EQ(r.y1 - r.y0, std::lround((28.0 + 112) / 216 * 203) - std::lround(28.0 / 216 * 203));
    }
}

TEST(LabelArt, TextKeepsTheDraftFontsDotsSnappedToTheGrid) {
    // At 600 dpi a draft dot (1/60 x 1/72 inch) is 10 x 8 or 9 dots; at 300, 5 x 4 or 5.
    for (const auto& [dpi, across] : {std::pair{600, 10}, std::pair{300, 5}}) {
        const LabelArt art = labelArtOfStream(label("1", 1, "I"), {dpi, dpi});
        int textDots = 0;
        for (const DotRect& r : art.rects) {
            if (r.y1 > std::lround(28.0 / 216 * dpi)) continue;  // the bars and the plain line
            ++textDots;
            EXPECT_EQ(r.x1 - r.x0, across);
            // The height may be off by up to a dot because a draft dot's 8.33 or 4.17 dots must
            // end on the grid.
            EXPECT_NEAR(r.y1 - r.y0, dpi / 72.0, 1.0);
        }
        // Without this the test would pass on a label with no text dots, as the loop would check
        // nothing.
        EXPECT_GT(textDots, 5) << "the I of the text line";
    }
}

TEST(LabelArt, ATextOnlyLabelHasNoBarsAndNoQuietZone) {
    // Six lines of 1/6 inch: the text line, two blank, the plain code, two blank.
    test::PrinterBytes bytes{27, 50};
    for (const char* line : {"AB", " ", " ", "12", " ", " "}) {
        // Takes the characters without their terminator, which must not get into the printer's
        // bytes.
        bytes.insert(bytes.end(), line, line + std::char_traits<char>::length(line));
        bytes.insert(bytes.end(), {13, 10});
    }
    const LabelArt art = labelArtOfStream(bytes, {203, 203});
    // No bars means no narrow element, and 0 says so.
    EXPECT_EQ(art.narrowDots, 0);
    // Starts at the full width and shrinks to the leftmost ink. A quiet zone kept by mistake would
    // show as a wide left edge.
    int left = art.width;
    for (const DotRect& r : art.rects) left = std::min(left, r.x0);
    EXPECT_LE(left, 2);
    // The plain code is the fourth line, so it starts 3/6 inch down, and its 9 draft dots add 1/8
    // inch: 0.625 x 203 gives 127 dots. The two blank lines after it add no height.
    EXPECT_EQ(art.height, std::lround((0.5 + 9.0 / 72) * 203));  // the code line ends 1/2 + 1/8 in down
}

TEST(LabelSheet, ALabelWiderThanTheMediaIsRefusedWithBothSizesInInches) {
    const LabelArt art = labelArtOfStream(label("ABCDEFGHIJ", 5), {203, 203});
    const PageMedia narrow{"oe_2x1-label_2x1in", 5080, 2540, 0, 0, 0, 0};
    const PlanResult result = planSheet(art, narrow, {203, 203});
    ASSERT_FALSE(result.plan);
    char expected[160];
    // The cause names the media without the size part of its name and gives both sizes to two
    // decimals.
    std::snprintf(expected, sizeof expected, "the label is %.2f x %.2f in; the media oe_2x1-label is 2.00 x 1.00 in",
                  art.width / 203.0, art.height / 203.0);
    EXPECT_EQ(result.cause, expected);
    // The margins count: a label that fits the page but not its printable area.
    const LabelArt small = labelArtOfStream(label("1", 1), {203, 203});
    PageMedia margins = label4x1;
    ASSERT_TRUE(planSheet(small, margins, {203, 203}).plan);
    // Margins of 4500 on both sides leave 1160 of 10160, about 93 dots, too few for the three
    // characters of this symbol and their quiet zones.
    margins.leftMargin = margins.rightMargin = 4500;
    EXPECT_FALSE(planSheet(small, margins, {203, 203}).plan);
}

TEST(LabelSheet, LabelStockTakesOneLabelAPageAtThePrintableTopLeft) {
    const LabelArt art = labelArtOfStream(label("123", 1), {300, 300});
    PageMedia media = label4x1;
    media.leftMargin = media.topMargin = 254;  // 0.1 in = 30 dots
    const auto plan = planSheet(art, media, {300, 300});
    ASSERT_TRUE(plan.plan);
    EXPECT_EQ(plan.plan->labelsPerPage(), 1);
    const PageBitmap page = drawPage(art, *plan.plan, 1);
    // The bitmap covers the whole page, margins included: 4 x 1 inch at 300 dpi.
    EXPECT_EQ(page.width(), 1200);
    EXPECT_EQ(page.height(), 300);
    // barRow counts from the label's top, so the top margin's 30 dots are added to reach the same
    // row on the page.
    const auto symbols = test::decodeRow(rowOf(page, barRow(art) + 30));
    ASSERT_EQ(symbols.size(), 1u);
    // The left margin is white as well and adds its 30 dots to the quiet zone.
    EXPECT_EQ(symbols[0].leftQuiet, 30 + 10 * art.narrowDots);
}

TEST(LabelSheet, SheetMediaTileLeftToRightAndTopToBottom) {
    const LabelArt art = labelArtOfStream(label("42", 1), {300, 300});
    const PageMedia letter{"na_letter_8.5x11in", 21590, 27940, 635, 635, 635, 635};
    const auto plan = planSheet(art, letter, {300, 300});
    ASSERT_TRUE(plan.plan);
    // Letter less its 75-dot margins, divided in whole numbers, so a label that would fit in part
    // is not counted.
    const int across = (2550 - 150) / art.width, down = (3300 - 150) / art.height;
    EXPECT_EQ(plan.plan->across, across);
    EXPECT_EQ(plan.plan->down, down);
    // One label more than a full page needs a second page.
    EXPECT_EQ(plan.plan->pagesFor(across * down + 1), 2);
    // One more label than a row holds: a full first row and one label below it.
    ASSERT_GE(across, 2);
    const PageBitmap page = drawPage(art, *plan.plan, across + 1);
    for (int slot = 0; slot < across * 2; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const int x0 = 75 + (slot % across) * art.width;
        const test::DotRow row = rowOf(page, 75 + (slot / across) * art.height + barRow(art));
        // Cuts the slot's own stretch out of the row, so that the neighbours' bars are not decoded
        // with it.
        const auto symbols = test::decodeRow(test::DotRow(row.begin() + x0, row.begin() + x0 + art.width));
        // Slots count from 0, so across + 1 labels fill slots 0 to across. The rest of the second
        // row must be white.
        if (slot <= across) {
            ASSERT_EQ(symbols.size(), 1u);
            EXPECT_EQ(symbols[0].text, "42");
        } else {
            EXPECT_TRUE(symbols.empty());
        }
    }
}

// Width and height are compared just for valid names; the zeros of the others are fillers.
struct NameCase {
    const char* name;
    bool valid;
    int width, height;
};

TEST(PageMedia, SelfDescribingNamesGiveTheirSize) {
    // Inches and millimetres both come out in hundredths of a millimetre: 8.5 in is 21590 and 210
    // mm is 21000. The refused names lack a part, have a zero side, an unknown unit, a capital
    // letter, a number that starts with a point, or an empty first part.
    const NameCase cases[] = {
        {"oe_4x1-label_4x1in", true, 10160, 2540},
        {"na_letter_8.5x11in", true, 21590, 27940},
        {"iso_a4_210x297mm", true, 21000, 29700},
        {"custom_4x1in_4x1in", true, 10160, 2540},
        {"oe_2x1-label", false, 0, 0},
        {"4x1in", false, 0, 0},
        {"oe_4x1-label_4x0in", false, 0, 0},
        {"oe_4x1-label_4x1cm", false, 0, 0},
        {"OE_4x1-label_4x1in", false, 0, 0},
        {"oe_4x1-label_.4x1in", false, 0, 0},
        {"_x_4x1in", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = mediaSizeOfName(c.name);
        ASSERT_EQ(size.has_value(), c.valid);
        if (size) {
            EXPECT_EQ(*size, (MediaSize{c.width, c.height}));
        }
    }
    EXPECT_EQ(mediaShortName("oe_2x1-label_2x1in"), "oe_2x1-label");
    // A name with no size part comes back as it is.
    EXPECT_EQ(mediaShortName("odd"), "odd");
    EXPECT_TRUE(isSheet({"iso_a4_210x297mm", 21000, 29700}));
    EXPECT_FALSE(isSheet({"na_index-4x6_4x6in", 10160, 15240}));
}

// The tests' own reading of PWG raster: the rows of each page.
struct DecodedPage {
    uint32_t width = 0, height = 0, bytesPerLine = 0, dpi = 0, colorSpace = 0, bits = 0;
    std::string sizeName;
    std::vector<std::vector<uint8_t>> rows;
};

// The header's numbers have their high byte first: 0, 0, 3, 44 is 3 x 256 + 44 = 812. The bytes
// are widened before the shift, as a high byte of 128 or more would not fit a signed int.
uint32_t big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::vector<DecodedPage> decodePwg(const std::vector<uint8_t>& data) {
    std::vector<DecodedPage> pages;
    // The sync word stands once at the start of the data, not before each page.
    EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "RaS2");
    size_t at = 4;
    while (at < data.size()) {
        DecodedPage page;
        const uint8_t* h = data.data() + at;
        page.dpi = big32(h + 276);
        page.width = big32(h + 372);
        page.height = big32(h + 376);
        page.bits = big32(h + 388);
        page.bytesPerLine = big32(h + 392);
        page.colorSpace = big32(h + 400);
        // The name fills the header's last 64 bytes, 1732 to 1796, and is read up to its first
        // zero.
        page.sizeName = reinterpret_cast<const char*>(h + 1732);
        at += 1796;
        while (page.rows.size() < page.height) {
            // The first byte of a row group is the number of repeats less one, so 0 is one row and
            // 255 is 256 rows. at() throws when the data ends early, which fails the test.
            const int repeat = data.at(at++) + 1;
            std::vector<uint8_t> row;
            while (row.size() < page.bytesPerLine) {
                const int n = data.at(at++);
                // Below 128, the next byte is repeated n + 1 times, so 127 gives 128 of it. From
                // 128 up, 257 - n bytes follow as they are, so 255 gives 2.
                if (n < 128) {
                    row.insert(row.end(), static_cast<size_t>(n + 1), data.at(at++));
                } else {
                    for (int i = 0; i < 257 - n; ++i) row.push_back(data.at(at++));
                }
            }
            // A run that goes past the end of its row would leave it too long.
            EXPECT_EQ(row.size(), page.bytesPerLine);
            for (int i = 0; i < repeat; ++i) page.rows.push_back(row);
        }
        pages.push_back(page);
    }
    return pages;
}

TEST(PageMedia, APrintersStockInDotsComesBackToTheSameDots) {
    for (const int dpi : {152, 203, 300, 600}) {
        for (const int dots : {1, 2, 7, 203, 300, 406, 599, 600, 812, 1218, 4799, 32000}) {
            // The height is one dot more than the width, so swapped sides would be noticed. At 600
            // dpi a dot is 4.23 hundredths of a millimetre, so rounding to whole hundredths still
            // leads back to the same dot.
            const PageMedia media = mediaOfDots(dots, dots + 1, dpi);
            EXPECT_EQ(dotsOf(media.width, dpi), dots) << dots << " at " << dpi;
            EXPECT_EQ(dotsOf(media.height, dpi), dots + 1) << dots << " at " << dpi;
            EXPECT_EQ(media.leftMargin + media.rightMargin + media.topMargin + media.bottomMargin, 0);
        }
    }
    // 812 and 1218 dots at 203 dpi are 4 and 6 inches, 101.6 x 152.4 mm. The name must parse back
    // to the same size, although it carries the dots as well.
    const PageMedia fourBySix = mediaOfDots(812, 1218, 203);
    EXPECT_EQ(fourBySix.name, "custom_812x1218-dots_101.6x152.4mm");
    EXPECT_EQ(mediaSizeOfName(fourBySix.name), (MediaSize{fourBySix.width, fourBySix.height}));
    EXPECT_EQ(mediaOfDots(600, 300, 300).name, "custom_600x300-dots_50.8x25.4mm");
}

TEST(PwgRaster, PagesDecodeBackToTheirDotsWithTheirHeaders) {
    const LabelArt art = labelArtOfStream(label("TAV-1", 2, "$1.95"), {203, 203});
    const auto plan = planSheet(art, label4x1, {203, 203});
    ASSERT_TRUE(plan.plan);
    const PageBitmap page = drawPage(art, *plan.plan, 1);
    // One repeat byte covers at most 256 rows, so these 300 equal rows need more than one group.
    // The 13 dots take two bytes, with three bits unused.
    PageBitmap odd(13, 300);  // rows longer than the runs allow, and a width that is no whole byte
    for (int x = 0; x < 13; x += 2) odd.fill({x, 0, x + 1, 300});
    // The sync word comes first and both pages are then appended to the same data.
    std::vector<uint8_t> data = pwgSyncWord();
    appendPwgPage(data, page, {{203, 203}, label4x1.name, 2});
    appendPwgPage(data, odd, {{203, 203}, label4x1.name, 2});

    const auto pages = decodePwg(data);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].width, 812u);
    EXPECT_EQ(pages[0].height, 203u);
    EXPECT_EQ(pages[0].dpi, 203u);
    EXPECT_EQ(pages[0].bits, 1u);
    EXPECT_EQ(pages[0].colorSpace, 3u);  // black, 1 = ink
    EXPECT_EQ(pages[0].sizeName, "oe_4x1-label_4x1in");
    for (size_t p = 0; p < 2; ++p) {
        const PageBitmap& bitmap = p == 0 ? page : odd;
        for (int y = 0; y < bitmap.height(); ++y) {
            // Compares whole bytes, so the unused bits at the end of a row must survive too.
            ASSERT_EQ(pages[p].rows[static_cast<size_t>(y)],
                      std::vector<uint8_t>(bitmap.row(y), bitmap.row(y) + bitmap.bytesPerLine()))
                << "page " << p << " row " << y;
        }
    }
}

TEST(PageBitmap, FillClipsToThePageAndKeepsOtherInk) {
    PageBitmap page(20, 4);
    // A rectangle's right and bottom edges are not part of it, so this inks the single dot at 3,
    // 0.
    page.fill({3, 0, 4, 1});
    // Reaches past both sides and must be cut to the 20 dots of the page, filling rows 1 and 2.
    page.fill({-5, 1, 30, 3});
    page.fill({10, 3, 5, 4});  // empty
    EXPECT_TRUE(page.black(3, 0));
    EXPECT_FALSE(page.black(4, 0));
    EXPECT_FALSE(page.black(2, 0));
    for (int x = 0; x < 20; ++x) EXPECT_TRUE(page.black(x, 1) && page.black(x, 2));
    // Row 3 stays white both because the wide rectangle ends before it and because one whose right
    // edge lies left of its left edge inks nothing.
    for (int x = 0; x < 20; ++x) EXPECT_FALSE(page.black(x, 3));
}

}  // namespace
}  // namespace tav::labelpage
