// The preview's reading of printer streams: where every dot lands, and the
// errors for streams it cannot follow.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/preview/paper.h"
#include "tools/preview/preview_error.h"
#include "tools/preview/stream_parser.h"

namespace tav::preview {
namespace {

using Bytes = std::vector<uint8_t>;

// Taking the left operand by value lets a chain such as dot + crLf + dot keep appending to one
// temporary instead of copying the stream at each step.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The characters go in as they stand, without a closing zero byte, which would otherwise become
// part of the stream.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// CR takes the head back to column 0 and LF then feeds by the spacing in force.
const Bytes crLf{13, 10};

// One strip of the start/stop character at size 1: bar 1, space 4, bar 1,
// space 2, bar 3, space 2, bar 3, space 2, bar 1, gap 2.
const Bytes startStopStrip{27,  42,  1,   21, 0, 255, 0,   0,   0, 0, 255, 0, 0,
                           255, 255, 255, 0,  0, 255, 255, 255, 0, 0, 255, 0, 0};

// Pins count from 1, both ends are included, and pins lie 15 units (1/72 inch) apart: pin 8 of a
// column at y 0 lands at y 105. The dots go top to bottom, the order in which the paper lists a
// column.
std::vector<Dot> columnDots(int64_t x, int64_t y, int firstPin, int lastPin) {
    std::vector<Dot> dots;
    for (int pin = firstPin; pin <= lastPin; ++pin) dots.push_back({x, y + (pin - 1) * 15});
    return dots;
}

TEST(PreviewStreamParser, StartStopStripFiresAllEightPinsOfEveryBarColumn) {
    const Paper paper = parseStream(startStopStrip);
    std::vector<Dot> expected;
    // Bar columns 0, 5, 8-10, 13-15, 18 at 1/120 inch = 9 units each.
    for (int64_t x : {0, 45, 72, 81, 90, 117, 126, 135, 162}) {
        const std::vector<Dot> column = columnDots(x, 0, 1, 8);
        expected.insert(expected.end(), column.begin(), column.end());
    }
    // Comparing vectors fixes the order too: columns from left to right, pins downwards within a
    // column.
    EXPECT_EQ(paper.dots(), expected);
    ASSERT_EQ(paper.strips().size(), 1u);
    // 162 is column 18 times 9 units, the last column with ink, not column 20 where the data ends.
    // In the pin mask bit n stands for pin n, so 0x1FE, bits 1 to 8, means all eight pins.
    EXPECT_EQ(paper.strips()[0], (GraphicsStrip{0, 162, 0, 0x1FE}));
}

// 0x80 fires pin 1 at y 0, 0x01 fires pin 8 at y 105, and 0x41 fires pin 2 (y 15) and pin 8.
// Lopsided bytes are needed because 255 looks the same with the bits reversed.
TEST(PreviewStreamParser, ColumnByteBitSevenIsTheTopPin) {
    const Paper paper = parseStream(Bytes{27, 42, 1, 3, 0, 0x80, 0x01, 0x41});
    EXPECT_EQ(paper.dots(), (std::vector<Dot>{{0, 0}, {9, 105}, {18, 15}, {18, 105}}));
}

// A spacing of n/216 inch is n times 5 units, so the feeds are 180, 110, 110, 370, 140, 20 and
// 180, and the expected lines are their running sum. ESC 3 moves nothing by itself; it counts from
// the next line feed.
TEST(PreviewStreamParser, LineFeedsAdvanceByTheLineSpacingInForce) {
    const Bytes dot{27, 42, 1, 1, 0, 0x80};
    // Power-on spacing 1/6 inch, then 22/216, 74/216, 28/216, 4/216 and ESC 2.
    const Bytes stream = dot + crLf + dot + Bytes{27, 51, 22} + crLf + dot + crLf + dot + Bytes{27, 51, 74} + crLf +
                         dot + Bytes{27, 51, 28} + crLf + dot + Bytes{27, 51, 4} + crLf + dot + Bytes{27, 50} + crLf +
                         dot;
    std::vector<int64_t> lines;
    for (const Dot& d : parseStream(stream).dots()) lines.push_back(d.y);
    EXPECT_EQ(lines, (std::vector<int64_t>{0, 180, 290, 400, 770, 910, 930, 1110}));
}

TEST(PreviewStreamParser, LineFeedKeepsTheColumnAndCarriageReturnResetsIt) {
    // The first of the two columns is blank, so the ink lies 9 units past the start and the head
    // stops 18 units past it. After LF the second copy starts at 18 and inks 27; after CR the
    // third inks 9 again on the same line.
    const Bytes dot{27, 42, 1, 2, 0, 0, 0x80};
    const Paper paper = parseStream(dot + Bytes{10} + dot + Bytes{13} + dot);
    EXPECT_EQ(paper.dots(), (std::vector<Dot>{{9, 0}, {27, 180}, {9, 180}}));
    EXPECT_EQ(paper.fedTo(), 180);
}

TEST(PreviewStreamParser, DraftCapitalSitsOnPinsOneToSevenAtSixtiethInchColumns) {
    // "A" of the draft font:   ..#...  .#.#..  #...#.  #...#.  #####.  #...#.  #...#.
    const Paper paper = parseStream(text("A"));
    std::vector<Dot> expected;
    const int rows[7][6] = {{0, 0, 1, 0, 0, 0}, {0, 1, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0},
                            {1, 1, 1, 1, 1, 0}, {1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0}};
    // Columns form the outer loop because the paper lists dots column by column; going row by row
    // would give the same dots in an order that fails the comparison.
    for (int column = 0; column < 6; ++column) {
        for (int row = 0; row < 7; ++row) {
            if (rows[row][column]) expected.push_back({column * 18, row * 15});
        }
    }
    EXPECT_EQ(paper.dots(), expected);
}

TEST(PreviewStreamParser, TextAdvancesATenthInchPerCharacterAndDescendsToPinEight) {
    const Paper paper = parseStream(text(" g") + crLf + text("|"));
    int64_t left = INT64_MAX, bottom = 0;
    for (const Dot& d : paper.dots()) {
        // Leaves out the second line, where the "|" at x 36 would pull the minimum below the 108
        // expected of the "g".
        if (d.y >= 180) continue;
        left = std::min(left, d.x);
        bottom = std::max(bottom, d.y);
    }
    EXPECT_EQ(left, 108);                                         // the space printed nothing but moved the head
    EXPECT_EQ(bottom, 7 * 15);                                    // the descender ends on pin 8
    EXPECT_EQ(paper.dots().back(), (Dot{2 * 18, 180 + 6 * 15}));  // "|": column 2, pins 1-7
}

// Glyph rows, pin 1 first ("#" = dot, columns 1/60 inch apart), as a
// 9-pin draft font draws them: a period of dots on the baseline (pin 7), a
// dollar an S with a stroke, a descender one dot deep, so that it stays
// clear of bars printed 28/216 inch below the line.
struct GlyphCase {
    char character;
    std::vector<std::string> rows;
};

TEST(PreviewStreamParser, DraftFontDrawsPunctuationAndDescendersAsTheHeadDoes) {
    const std::string blank = "......";
    const GlyphCase cases[] = {
        {'.', {blank, blank, blank, blank, blank, blank, "..##..", blank, blank}},
        {',', {blank, blank, blank, blank, blank, blank, "..##..", "..#...", blank}},
        {'$', {"..#...", ".####.", "#.#...", ".###..", "..#.#.", "####..", "..#...", blank, blank}},
        {'g', {blank, blank, ".####.", "#...#.", "#...#.", ".####.", "....#.", ".###..", blank}},
    };
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(std::string(1, c.character));
        std::vector<std::string> rows(9, blank);
        for (const Dot& d : parseStream(text(std::string(1, c.character))).dots()) {
            // Turns units back into grid cells: a dot at x 36, y 90 becomes row 6, column 2, the
            // left dot of the period.
            rows[static_cast<size_t>(d.y / 15)][static_cast<size_t>(d.x / 18)] = '#';
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(PreviewStreamParser, StreamSplitAnywhereLeavesTheSamePaper) {
    const Bytes stream = text("PRICE $1.95") + crLf + Bytes{27, 51, 22} + startStopStrip + crLf + startStopStrip +
                         Bytes{27, 50} + crLf + text("*1*");
    const Paper whole = parseStream(stream);
    // Runs from 1 to size - 1 so that neither piece is empty. The cut thus also falls inside
    // escape sequences, between the two count bytes and amid column data, where the parser has to
    // carry its state over to the next feed.
    for (size_t split = 1; split < stream.size(); ++split) {
        Paper paper;
        StreamParser parser(paper);
        parser.feed(std::span<const uint8_t>(stream.data(), split));
        parser.feed(std::span<const uint8_t>(stream.data() + split, stream.size() - split));
        parser.finish();
        EXPECT_EQ(paper.runs(), whole.runs()) << "split at " << split;
        EXPECT_EQ(paper.strips(), whole.strips()) << "split at " << split;
    }
}

TEST(PreviewStreamParser, GraphicsAfterTextStartAtTheHeadPosition) {
    const Paper paper = parseStream(text("AB") + Bytes{27, 42, 1, 1, 0, 0x80});
    // Two characters of 108 units each leave the head at 216, and the graphics start from there
    // rather than from the left edge.
    EXPECT_EQ(paper.dots().back(), (Dot{216, 0}));
    EXPECT_EQ(paper.strips().back().firstX, 216);
}

TEST(PreviewStreamParser, EveryPrintableCodePage437CharacterHasInk) {
    for (int code = 33; code < 256; ++code) {
        if (code == 127 || code == 255) continue;  // DEL is a control code; 255 is a blank
        const Bytes one{static_cast<uint8_t>(code)};
        // An EXPECT rather than an ASSERT, so one run reports all the characters without ink.
        EXPECT_FALSE(parseStream(one).blank()) << "character " << code;
    }
}

TEST(PreviewStreamParser, StripWiderThanThePageKeepsEveryColumn) {
    // 2496 columns (nL 192, nH 9), as for a long code at the largest size.
    Bytes stream{27, 42, 1, 192, 9};
    // The header announces 9 * 256 + 192 = 2496 columns, so exactly that many bytes must follow;
    // 255 fires all eight pins in each.
    stream.resize(stream.size() + 2496, 255);
    const Paper paper = parseStream(stream);
    EXPECT_EQ(paper.rightmostDotX(), 2495 * 9);
    EXPECT_EQ(paper.dots().size(), 2496u * 8);
}

struct BadStream {
    const char* name;
    Bytes bytes;
    // Where the offending command starts, counted from 0, not where the data ran out.
    size_t offset;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of its raw
// bytes.
void PrintTo(const BadStream& bad, std::ostream* os) { *os << bad.name; }

class PreviewStreamParserErrors : public testing::TestWithParam<BadStream> {};

TEST_P(PreviewStreamParserErrors, NamesTheOffsetOfTheCommand) {
    const BadStream& bad = GetParam();
    try {
        parseStream(bad.bytes);
        // Reached only if nothing was thrown. FAIL also returns from the test, so the checks in
        // the handler are for a caught error alone.
        FAIL() << "no error for " << bad.name;
    } catch (const StreamError& e) {
        EXPECT_EQ(e.offset(), bad.offset);
        EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
        // With start position 0, rfind can match only at the very beginning, so the offset must
        // lead the message, while the find above accepts its text anywhere.
        EXPECT_EQ(std::string(e.what()).rfind("offset " + std::to_string(bad.offset) + ": ", 0), 0u) << e.what();
    }
}

// "12" and CR LF fill offsets 0 to 3, which puts the ESC at 4. The header announces 105 columns
// and the resize supplies 40.
Bytes truncatedStrip() {
    Bytes b = text("12") + crLf + Bytes{27, 42, 1, 105, 0};
    b.resize(b.size() + 40, 255);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    All, PreviewStreamParserErrors,
    testing::Values(BadStream{"truncated_columns", truncatedStrip(), 4,
                              "ends inside ESC * 1: 105 column bytes announced, 40 present"},
                    BadStream{"truncated_count", Bytes{27, 51, 22, 27, 42, 1, 105}, 3,
                              "ends inside the command ESC * 1 nL nH"},
                    BadStream{"lone_escape", text("AB") + Bytes{27}, 2, "ends inside the command ESC"},
                    BadStream{"spacing_without_n", Bytes{27, 51}, 0, "ends inside the command ESC 3 n"},
                    BadStream{"unknown_escape", text("x") + Bytes{27, 64}, 1, "unknown printer command ESC '@' (64)"},
                    BadStream{"other_density", Bytes{27, 42, 0, 1, 0, 255}, 0, "density 0 is not supported"},
                    BadStream{"form_feed", text("abc") + Bytes{12}, 3, "control byte 12"},
                    BadStream{"delete", Bytes{127}, 0, "control byte 127"}),
    [](const testing::TestParamInfo<BadStream>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tav::preview
