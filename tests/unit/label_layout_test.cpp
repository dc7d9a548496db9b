// Labels laid out for rendered printers' stock: the symbology `auto` picks,
// the module and its sizes, quiet zones, bar heights, centring, the quarter
// turn, notes and refusals; every page drawn is read back by zbar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/linux/label_font_file.h"
#include "subsystems/label_layout/label_layout.h"
#include "subsystems/label_pages/label_page_check.h"
#include "subsystems/label_pages/label_page_drawing.h"
#include "subsystems/label_pages/label_render.h"
#include "subsystems/label_type/text_fit.h"

namespace tav::labellayout {
namespace {

using symbology::Symbology;
using symbology::SymbologyChoice;

const labeltype::TypeFace& face() {
    static const FontBytes font = readLabelFont();
    static const labeltype::TypeFace typeFace(font.bytes);
    return typeFace;
}

LabelStock stock(double widthInches, double heightInches, int dpi) {
    return stockOf({"", widthInches, heightInches}, dpi);
}

double millimetres(int dots, int dpi) { return dots * 25.4 / dpi; }

// The ink's bounding box on the page.
labelpage::DotRect inkOf(const labelpage::PageBitmap& page) {
    labelpage::DotRect box{page.width(), page.height(), 0, 0};
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.black(x, y))
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
    return box;
}

TEST(LabelLayout, FontIsRead) {
    ASSERT_TRUE(readLabelFont().problem.empty()) << readLabelFont().problem;
    ASSERT_TRUE(face().loaded()) << face().problem();
}

struct Case {
    const char* code;
    const char* text;
    SymbologyChoice choice;
    double width, height;  // in
    int dpi;
    int size;
    Symbology symbology;
    int moduleDots;
    int laidSize;
    bool turned;
};

// clang-format off
const Case cases[] = {
    // GTINs on the smallest stock and larger, at both resolutions.
    {"4006381333931", "BRASS HINGE", SymbologyChoice::automatic, 2, 1, 203, 1, Symbology::ean13, 3, 1, false},
    {"4006381333931", "", SymbologyChoice::ean13, 2, 1, 300, 1, Symbology::ean13, 4, 1, false},
    {"4006381333931", "BRASS HINGE", SymbologyChoice::automatic, 2, 1, 203, 5, Symbology::ean13, 3, 1, false},
    {"4006381333931", "", SymbologyChoice::automatic, 4, 6, 203, 5, Symbology::ean13, 5, 3, false},
    {"4006381333931", "", SymbologyChoice::automatic, 2.25, 1.25, 300, 2, Symbology::ean13, 5, 2, false},
    {"036000291452", "WIDGET $19.95", SymbologyChoice::automatic, 2, 1, 203, 1, Symbology::upca, 3, 1, false},
    {"036000291452", "", SymbologyChoice::upca, 4, 1, 300, 2, Symbology::upca, 5, 2, false},
    {"96385074", "CAF\xc3\x89 \xe2\x82\xac" "1.95", SymbologyChoice::automatic, 2, 1, 203, 1, Symbology::ean8, 3, 1, false},
    {"96385074", "", SymbologyChoice::ean8, 4, 6, 300, 3, Symbology::ean8, 6, 3, false},
    // In-store codes: Code 39 where it fits, else Code 128.
    {"WIDGET-7", "BRASS HINGE   $1.95", SymbologyChoice::automatic, 2, 1, 203, 1, Symbology::code39, 2, 1, false},
    {"TAVO-12345", "", SymbologyChoice::automatic, 2, 1, 203, 1, Symbology::code39, 2, 1, false},
    {"WIDGET-12345", "", SymbologyChoice::automatic, 2, 1, 203, 1, Symbology::code128, 2, 1, false},
    {"WIDGET-12345", "", SymbologyChoice::automatic, 2, 1, 300, 1, Symbology::code128, 3, 1, false},
    {"AB-1234567890-XYZ", "", SymbologyChoice::automatic, 4, 1, 203, 1, Symbology::code39, 2, 1, false},
    {"AB12345678-XYZ-9", "", SymbologyChoice::automatic, 4, 1, 300, 2, Symbology::code39, 4, 2, false},
    {"ab-12", "", SymbologyChoice::automatic, 2.25, 1.25, 203, 3, Symbology::code128, 4, 3, false},
    {"WIDGET-7", "", SymbologyChoice::code128, 4, 6, 300, 5, Symbology::code128, 7, 5, false},
    {"WIDGET-7", "", SymbologyChoice::code39, 2, 1, 300, 5, Symbology::code39, 3, 1, false},
    {"https://example.com/p/4711", "QR LABEL", SymbologyChoice::qr, 2, 1, 203, 1, Symbology::qr, 2, 1, false},
    {"https://example.com/p/4711", "", SymbologyChoice::qr, 4, 6, 300, 4, Symbology::qr, 6, 4, false},
    // Portrait stock: turned when the label fits better so.
    {"AB-1234567890-XYZ", "", SymbologyChoice::automatic, 1.25, 3.5, 203, 1, Symbology::code39, 2, 1, true},
    {"4006381333931", "", SymbologyChoice::automatic, 1.25, 3.5, 300, 1, Symbology::ean13, 4, 1, true},
};
// clang-format on

TEST(LabelLayout, TableOfLabels) {
    for (const Case& c : cases) {
        const LabelStock s = stock(c.width, c.height, c.dpi);
        const std::string name = std::string(c.code) + " on " + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) + " at " + std::to_string(c.dpi) + " size " +
                                 std::to_string(c.size);
        const labelpages::RenderedLabel r = labelpages::renderLabel({c.code, c.text, c.choice, c.size}, s, face());
        ASSERT_TRUE(r.page) << name << ": " << r.refusal;
        const LabelLayout& l = r.layout;
        EXPECT_EQ(l.symbology, c.symbology) << name;
        EXPECT_EQ(l.moduleDots, c.moduleDots) << name;
        EXPECT_EQ(l.size, c.laidSize) << name;
        EXPECT_EQ(l.quarterTurn, c.turned) << name;
        // The symbol's area on the page holds all of it: the page cut to it
        // reads back.
        const labelpage::DotRect area = labelpages::symbolAreaOnPage(l);
        labelpage::PageBitmap cut(r.page->width(), r.page->height());
        for (int y = area.y0; y < area.y1; ++y)
            for (int x = area.x0; x < area.x1; ++x)
                if (r.page->black(x, y)) cut.fill({x, y, x + 1, y + 1});
        EXPECT_TRUE(labelpages::checkLabelPage(cut, l.code, l.symbology).readsBack) << name;
        EXPECT_EQ(l.size < c.size, !l.notes.empty() && l.notes[0].rfind("size ", 0) == 0) << name;
        const double xMm = millimetres(l.moduleDots, c.dpi);
        const bool gtin =
            c.symbology == Symbology::ean13 || c.symbology == Symbology::upca || c.symbology == Symbology::ean8;
        if (gtin) {
            EXPECT_GE(xMm, 0.264) << name;
            EXPECT_LE(xMm, 0.66) << name;
        } else {
            EXPECT_GE(xMm, 0.19) << name;
        }
        // Size 1 is the smallest module in range: one dot less is out of it.
        if (l.size == 1) {
            EXPECT_LT(millimetres(l.moduleDots - 1, c.dpi), gtin ? 0.264 : 0.19) << name;
        }
        if (c.symbology == Symbology::code39) {
            EXPECT_TRUE(l.wideDots * 2 == l.moduleDots * 5 || l.wideDots == l.moduleDots * 3) << name;
        }
        // Quiet zones in modules.
        const int quietModules[][2] = {{10, 10}, {11, 7}, {9, 9}, {7, 7}, {10, 10}, {4, 4}};
        EXPECT_EQ(l.quietLeft, quietModules[static_cast<int>(c.symbology)][0] * l.moduleDots) << name;
        EXPECT_EQ(l.quietRight, quietModules[static_cast<int>(c.symbology)][1] * l.moduleDots) << name;
        // Bar height: at least 6.35 mm and 15% of the symbol; Code 39 and
        // Code 128 no taller than half the symbol, EAN/UPC at most their
        // GS1 height.
        if (c.symbology != Symbology::qr) {
            EXPECT_GE(millimetres(l.barHeight, c.dpi), 6.35 - 0.001) << name;
            EXPECT_GE(l.barHeight * 100, l.symbolWidth * 15) << name;
            if (gtin) {
                const double nominal = c.symbology == Symbology::ean8 ? 18.23 : 22.85;
                EXPECT_LE(millimetres(l.barHeight, c.dpi), nominal * xMm / 0.33 + 0.2) << name;
                EXPECT_EQ(l.guardDescent, 5 * l.moduleDots) << name;
            } else {
                const int shortest = std::max(static_cast<int>(std::ceil(6.35 * c.dpi / 25.4)),
                                              static_cast<int>(std::ceil(0.15 * l.symbolWidth)));
                EXPECT_LE(l.barHeight, std::max(shortest, l.symbolWidth / 2)) << name;
            }
        }
        // Bars shorter than they ask only where the stock is full.
        const int edge = static_cast<int>(std::ceil(c.dpi / 25.4));
        const int usableHeight = (l.quarterTurn ? s.width : s.height) - 2 * edge;
        if (c.symbology != Symbology::qr) {
            const int shortest = std::max(static_cast<int>(std::ceil(6.35 * c.dpi / 25.4)),
                                          static_cast<int>(std::ceil(0.15 * l.symbolWidth)));
            const double gs1 = (c.symbology == Symbology::ean8 ? 18.23 : 22.85) * xMm / 0.33 * c.dpi / 25.4;
            const int asks = gtin ? static_cast<int>(std::lround(gs1)) : std::max(shortest, l.symbolWidth / 2);
            if (l.barHeight < asks)
                EXPECT_EQ(l.height, usableHeight) << name;
            else
                EXPECT_EQ(l.barHeight, asks) << name;
        }
        // Centred on the stock, at least 1 mm from every edge.
        const labelpage::DotRect ink = inkOf(*r.page);
        const int onPageWidth = l.quarterTurn ? l.height : l.width;
        const int onPageHeight = l.quarterTurn ? l.width : l.height;
        EXPECT_LE(std::abs(l.left - (s.width - onPageWidth - l.left)), 1) << name;
        EXPECT_LE(std::abs(l.top - (s.height - onPageHeight - l.top)), 1) << name;
        EXPECT_GE(ink.x0, edge) << name;
        EXPECT_GE(ink.y0, edge) << name;
        EXPECT_LE(ink.x1, s.width - edge) << name;
        EXPECT_LE(ink.y1, s.height - edge) << name;
        // The text line is ink above the symbol.
        if (*c.text && !l.quarterTurn) {
            bool ink = false;
            for (int y = l.top; y < l.top + l.symbolTop && !ink; ++y)
                for (int x = l.left; x < l.left + l.width && !ink; ++x) ink = r.page->black(x, y);
            EXPECT_TRUE(ink) << name;
        }
        // The quiet zones are white on the page, across the bars' rows.
        if (!l.quarterTurn && c.symbology != Symbology::qr) {
            const int y = l.top + l.symbolTop + l.barHeight / 2;
            for (int x = l.left + l.symbolLeft - l.quietLeft; x < l.left + l.symbolLeft; ++x)
                ASSERT_FALSE(r.page->black(x, y)) << name << " x " << x;
            EXPECT_TRUE(r.page->black(l.left + l.symbolLeft, y)) << name;
            const int end = l.left + l.symbolLeft + l.symbolWidth;
            for (int x = end; x < end + l.quietRight; ++x) ASSERT_FALSE(r.page->black(x, y)) << name << " x " << x;
        }
    }
}

// Every GTIN on every common stock from 2 x 1 in up, and in-store codes of
// 12 characters on 2 x 1 in and of 16 on 3-in stock and wider, at both
// resolutions, read back as their own code and symbology.
TEST(LabelLayout, CommonStocksTakeTheCodesOfAShop) {
    const char* gtins[] = {"4006381333931", "036000291452", "96385074", "9780201379624", "012345678905", "55123457"};
    const char* twelve[] = {"WIDGET-12345", "AB12CD34EF56", "123456789012", "ZZZZZZZZZZZZ"};
    const char* sixteen[] = {"WIDGET-123456789", "AB12CD34EF56GH78", "ZZZZZZZZZZZZZZZZ"};
    for (int dpi : {203, 300}) {
        for (const CommonStock& common : commonStocks()) {
            const LabelStock s = stockOf(common, dpi);
            auto reads = [&](const char* code) {
                const labelpages::RenderedLabel r =
                    labelpages::renderLabel({code, "BRASS HINGE   $1.95", SymbologyChoice::automatic, 1}, s, face());
                EXPECT_TRUE(r.page) << code << " on " << common.name << " at " << dpi << ": " << r.refusal;
            };
            for (const char* code : gtins) reads(code);
            for (const char* code : twelve) reads(code);
            if (std::max(common.widthInches, common.heightInches) >= 3)
                for (const char* code : sixteen) reads(code);
        }
    }
}

TEST(LabelLayout, NotesAndRefusals) {
    const LabelStock twoByOne = stock(2, 1, 203);
    // A size the stock does not hold falls to the largest that fits.
    LayoutResult r = layoutLabel({"WIDGET-7", "", SymbologyChoice::code39, 5}, twoByOne, face());
    ASSERT_TRUE(r.laidOut) << r.refusal;
    EXPECT_EQ(r.layout.size, 1);
    ASSERT_FALSE(r.layout.notes.empty());
    EXPECT_EQ(r.layout.notes[0], "size 5 does not fit on the 2.00 x 1.00 in stock: the label is printed at size 1");
    // Each size up is one more dot where the stock holds it.
    for (int size = 1; size <= labelSizes; ++size) {
        r = layoutLabel({"123", "", SymbologyChoice::code39, size}, stock(4, 6, 300), face());
        ASSERT_TRUE(r.laidOut);
        EXPECT_EQ(r.layout.moduleDots, 2 + size) << size;
        EXPECT_TRUE(r.layout.notes.empty()) << size;
    }
    // A text line too long is set at 6 pt and cut at a whole character.
    r = layoutLabel({"123",
                     "CAF\xc3\x89 CR\xc3\x88ME \xe2\x82\xac"
                     "1.95 AND A DESCRIPTION FAR TOO LONG FOR ANY LABEL OF TWO INCHES",
                     SymbologyChoice::automatic, 1},
                    twoByOne, face());
    ASSERT_TRUE(r.laidOut);
    ASSERT_EQ(r.layout.notes.size(), 1u);
    EXPECT_EQ(
        r.layout.notes[0].rfind(
            "the text line is too long for the stock: it is printed as \"CAF\xc3\x89 CR\xc3\x88ME \xe2\x82\xac", 0),
        0u);
    EXPECT_EQ(r.layout.notes[0].substr(r.layout.notes[0].size() - 4), "\xe2\x80\xa6\"");
    EXPECT_EQ(r.layout.texts[0].points, 6.0);

    // A stock too short for the lines at their size sets them smaller.
    r = layoutLabel({"WIDGET-7", "BRASS HINGE", SymbologyChoice::code39, 1}, stock(2, 0.6, 203), face());
    ASSERT_TRUE(r.laidOut) << r.refusal;
    ASSERT_EQ(r.layout.texts.size(), 2u);
    EXPECT_LT(r.layout.texts[0].points, 10.0);
    EXPECT_GE(r.layout.texts[1].points, 6.0);
    EXPECT_TRUE(r.layout.notes.empty());

    const struct {
        const char* code;
        SymbologyChoice choice;
        LabelStock stock;
        const char* words;
    } refusals[] = {
        {"4006381333932", SymbologyChoice::ean13, twoByOne,
         "\"4006381333932\" is not an EAN-13 code: its check digit is 2, the digits before it ask for 1"},
        {"A@B", SymbologyChoice::code39, twoByOne,
         "Code 39 holds digits, capital letters, space and - . $ / + %; \"A@B\" has '@'"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", SymbologyChoice::code39, twoByOne,
         "the label of \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\" in Code 39 needs 5.62 x 0.97 in at its smallest module "
         "(2 "
         "dots), more than the 2.00 x 1.00 in stock holds; the smallest common stock that takes it is 4 x 6 in "
         "(na_index-4x6_4x6in)"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMN", SymbologyChoice::code39, twoByOne,
         "the label of \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD...\" in Code 39 needs 7.62 x 1.27 in at its smallest "
         "module (2 dots), more than the 2.00 x 1.00 in stock holds; no common label stock takes it"},
    };
    for (const auto& c : refusals) {
        r = layoutLabel({c.code, "", c.choice, 1}, c.stock, face());
        EXPECT_FALSE(r.laidOut) << c.code;
        EXPECT_EQ(r.refusal, c.words);
    }
    const std::vector<uint8_t> notAFont(100, 7);
    const labeltype::TypeFace broken(notAFont);
    r = layoutLabel({"123", "", SymbologyChoice::automatic, 1}, twoByOne, broken);
    EXPECT_EQ(r.refusal, "the label's typeface cannot be read: the font file is not a font FreeType reads");
}

// EAN and UPC: the digits below the bars in their GS1 places, the outside
// ones in the quiet zones (UPC-A's smaller), the guard bars descending.
TEST(LabelLayout, GtinDigitsAndGuards) {
    const struct {
        const char* code;
        Symbology symbology;
        std::vector<int> digitModules;  // the module each digit's place starts at; -1 left of the bars, 95 right
        std::vector<size_t> guardBars;  // which bars descend
    } cases[] = {
        {"4006381333931",
         Symbology::ean13,
         {-1, 3, 10, 17, 24, 31, 38, 50, 57, 64, 71, 78, 85},
         {0, 1, 14, 15, 28, 29}},
        {"036000291452",
         Symbology::upca,
         {-1, 10, 17, 24, 31, 38, 50, 57, 64, 71, 78, 95},
         {0, 1, 2, 3, 14, 15, 26, 27, 28, 29}},
        {"96385074", Symbology::ean8, {3, 10, 17, 24, 36, 43, 50, 57}, {0, 1, 10, 11, 20, 21}},
    };
    for (const auto& c : cases) {
        const LayoutResult r = layoutLabel({c.code, "", SymbologyChoice::automatic, 1}, stock(4, 6, 203), face());
        ASSERT_TRUE(r.laidOut) << c.code;
        const LabelLayout& l = r.layout;
        ASSERT_EQ(l.symbology, c.symbology);
        const int x = l.moduleDots;
        const int barBottom = l.symbolTop + l.barHeight;
        std::vector<PlacedText> digits = l.texts;
        std::sort(digits.begin(), digits.end(), [](const PlacedText& a, const PlacedText& b) { return a.x < b.x; });
        ASSERT_EQ(digits.size(), c.digitModules.size()) << c.code;
        for (size_t i = 0; i < digits.size(); ++i) {
            EXPECT_EQ(digits[i].text, std::string(1, c.code[i])) << c.code << " " << i;
            const int width = face().widthOf(digits[i].text, digits[i].points, 203);
            const int module = c.digitModules[i];
            if (module < 0) {
                EXPECT_LE(digits[i].x + width, l.symbolLeft) << c.code;
                EXPECT_GE(digits[i].x, l.symbolLeft - l.quietLeft) << c.code;
            } else if (module >= 95) {
                EXPECT_GE(digits[i].x, l.symbolLeft + l.symbolWidth) << c.code;
                EXPECT_LE(digits[i].x + width, l.symbolLeft + l.symbolWidth + l.quietRight) << c.code;
            } else {
                EXPECT_GE(digits[i].x, l.symbolLeft + module * x) << c.code << " " << i;
                EXPECT_LE(digits[i].x + width, l.symbolLeft + (module + 7) * x) << c.code << " " << i;
            }
            EXPECT_GE(digits[i].y + face().ascent(digits[i].points, 203) - face().digitHeight(digits[i].points, 203),
                      barBottom)
                << c.code;
            const bool outside = module < 0 || module >= 95;
            EXPECT_EQ(digits[i].points < digits[1].points, outside && c.symbology == Symbology::upca) << c.code << i;
        }
        for (size_t i = 0; i < l.bars.size(); ++i) {
            const bool guard = std::find(c.guardBars.begin(), c.guardBars.end(), i) != c.guardBars.end();
            EXPECT_EQ(l.bars[i].y1, barBottom + (guard ? 5 * x : 0)) << c.code << " bar " << i;
        }
    }
}

// The media's unprintable margins: the label is centred on what is left.
TEST(LabelLayout, CentredOnThePrintableArea) {
    const labelpage::PageMedia media{"oe_4x1-label_4x1in", 10160, 2540, 1000, 300, 200, 0};
    const LabelStock s = stockOfMedia(media, {203, 203});
    EXPECT_EQ(s.width, 812);
    EXPECT_EQ(s.height, 203);
    EXPECT_EQ(s.leftMargin, 80);
    EXPECT_EQ(s.rightMargin, 24);
    EXPECT_EQ(s.topMargin, 16);
    EXPECT_EQ(s.bottomMargin, 0);
    const LayoutResult r = layoutLabel({"4006381333931", "", SymbologyChoice::automatic, 1}, s, face());
    ASSERT_TRUE(r.laidOut);
    const LabelLayout& l = r.layout;
    EXPECT_LE(std::abs((l.left - 80) - (812 - 24 - l.left - l.width)), 1);
    EXPECT_GE(l.top, 16);
    EXPECT_LE(l.top + l.height, 203 - 8);  // 1 mm from the bottom edge
}

// A page that does not hold its code is refused with what it reads as.
TEST(LabelPageCheck, RefusesAPageThatReadsOtherwise) {
    const LayoutResult r = layoutLabel({"4006381333931", "", SymbologyChoice::ean13, 1}, stock(2, 1, 203), face());
    ASSERT_TRUE(r.laidOut);
    const labelpage::PageBitmap page = labelpages::drawLabelPage(r.layout, face());
    EXPECT_TRUE(labelpages::checkLabelPage(page, "4006381333931", Symbology::ean13).readsBack);
    const labelpages::PageCheck other = labelpages::checkLabelPage(page, "4006381333948", Symbology::ean13);
    EXPECT_FALSE(other.readsBack);
    EXPECT_EQ(other.refusal, "the page of EAN-13 \"4006381333948\" reads as EAN-13 \"4006381333931\"");
    const labelpages::PageCheck blank =
        labelpages::checkLabelPage(labelpage::PageBitmap(406, 203), "4006381333931", Symbology::ean13);
    EXPECT_EQ(blank.refusal, "the EAN-13 symbol of \"4006381333931\" does not read back from its page");
}

// A line too wide at the smallest size keeps the most characters that fit
// with the ellipsis: one character more would not.
TEST(TextFit, CutsToTheLongestStartThatFits) {
    const std::string text = "https://example.com/p/4711 BRASS HINGE";
    const size_t characters = labeltype::codePointsOf(text).size();
    for (const int maxWidth : {0, 12, 40, 77, 150, 260}) {
        const labeltype::FittedLine line = labeltype::fitLine(face(), text, 10, maxWidth, 203);
        ASSERT_TRUE(line.cut) << maxWidth;
        EXPECT_EQ(line.points, labeltype::smallestPoints) << maxWidth;
        const size_t kept = labeltype::codePointsOf(line.text).size() - 1;
        EXPECT_EQ(line.text, std::string(labeltype::firstCodePoints(text, kept)) + "\u2026") << maxWidth;
        EXPECT_EQ(line.width, face().widthOf(line.text, line.points, 203)) << maxWidth;
        if (kept > 0) {
            EXPECT_LE(line.width, maxWidth) << maxWidth;
        }
        if (kept + 1 < characters) {
            const std::string more = std::string(labeltype::firstCodePoints(text, kept + 1)) + "\u2026";
            EXPECT_GT(face().widthOf(more, line.points, 203), maxWidth) << maxWidth;
        }
    }
}

// The page must hold its code and nothing else: a second symbol beside it
// is refused by name, upright and turned; the code alone reads back however
// little of the page its bars take, and wherever they stand on it.
TEST(LabelPageCheck, HoldsItsCodeAndNothingElse) {
    const LayoutResult own = layoutLabel({"4006381333931", "", SymbologyChoice::ean13, 1}, stock(2, 1, 203), face());
    const LayoutResult other = layoutLabel({"4006381333948", "", SymbologyChoice::ean13, 1}, stock(2, 1, 203), face());
    ASSERT_TRUE(own.laidOut && other.laidOut);
    const labelpage::PageBitmap left = labelpages::drawLabelPage(own.layout, face());
    const labelpage::PageBitmap right = labelpages::drawLabelPage(other.layout, face());
    // Pages built dot by dot: `place` puts a page's dots at (dx, dy), turned
    // clockwise when asked, its rows from `fromRow` to `toRow` only.
    auto place = [](labelpage::PageBitmap& on, const labelpage::PageBitmap& page, int dx, int dy, bool turned,
                    int fromRow, int toRow) {
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.black(x, y)) {
                    if (turned)
                        on.fill({dx + page.height() - 1 - y, dy + x, dx + page.height() - y, dy + x + 1});
                    else
                        on.fill({dx + x, dy + y, dx + x + 1, dy + y + 1});
                }
    };
    for (const bool turned : {false, true}) {
        const int w = left.width(), h = left.height();
        labelpage::PageBitmap both(turned ? h : 2 * w, turned ? 2 * w : h);
        place(both, left, 0, 0, turned, 0, h);
        place(both, right, turned ? 0 : w, turned ? w : 0, turned, 0, h);
        const labelpages::PageCheck check = labelpages::checkLabelPage(both, "4006381333931", Symbology::ean13);
        EXPECT_FALSE(check.readsBack) << (turned ? "turned" : "upright");
        EXPECT_NE(check.refusal.find("EAN-13 \"4006381333948\""), std::string::npos) << check.refusal;
        EXPECT_NE(check.read.find("EAN-13 \"4006381333931\""), std::string::npos) << check.read;
    }
    // The bars cut to a band of a twentieth of a tall page, at its top, in its
    // middle and at its bottom.
    const int band = own.layout.top + own.layout.symbolTop;
    for (const int at : {0, 1, 2}) {
        labelpage::PageBitmap tall(left.width(), 20 * left.height());
        place(tall, left, 0, at * (tall.height() - left.height()) / 2 - band, false, band, band + left.height() / 20);
        EXPECT_TRUE(labelpages::checkLabelPage(tall, "4006381333931", Symbology::ean13).readsBack) << at;
    }
}

}  // namespace
}  // namespace tav::labellayout
