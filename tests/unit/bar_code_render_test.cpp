// Bar code sizes, measuring and the ESC/P graphics strips, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_error.h"
#include "platform/devices.h"
#include "subsystems/barcode/bar_code_geometry.h"
#include "subsystems/barcode/bar_code_render.h"
#include "subsystems/barcode/code39_encode.h"
#include "subsystems/barcode/code39_table.h"

namespace tav {
namespace {

// Collects what the renderer sends.
struct Collector : PrinterBytes {
    void send(std::span<const uint8_t> bytes) override { pending.insert(pending.end(), bytes.begin(), bytes.end()); }
    using PrinterBytes::send;
    std::vector<uint8_t> pending;
};

using Bytes = std::vector<uint8_t>;

// The bar pattern of a code, one digit per element, from a table loaded afresh on each call. It
// uses EXPECT because ASSERT returns without a value and would not compile in a function with a
// result; a refused code therefore fails the test but still returns its pattern.
std::string patternFor(std::string_view framedCode) {
    Code39Table table;
    table.loadCode39Table();
    EncodeResult r = encodeProductCode(framedCode, table);
    EXPECT_TRUE(r.encoded());
    return r.barPattern;
}

// Expands runs of count and value into single column bytes: {{1, 255}, {4, 0}} becomes 255, 0, 0,
// 0, 0.
Bytes columnsOf(std::initializer_list<std::pair<int, uint8_t>> runs) {
    Bytes out;
    for (auto [count, value] : runs) out.insert(out.end(), static_cast<size_t>(count), value);
    return out;
}

// The geometry's four numbers are, in order, the strips sent one below the other, the dots of a
// narrow element, the dots of a wide one, and the extra dots each space gets.
struct SizeCase {
    int size;
    BarCodeGeometry geometry;
    int columnsPerCharacter;
};

class Sizes : public ::testing::TestWithParam<SizeCase> {};

// A character has ten elements: five bars and five spaces counting the gap, three of them wide.
// Its width is thus 7 x narrow + 3 x wide + 5 x extra, whichever elements are the wide ones. Size
// 1 gives 7 + 9 + 5 = 21 and size 5 gives 14 + 24 + 10 = 48.
TEST_P(Sizes, GeometryAndTheWidthOfOneCharacter) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(geometryForSize(c.size), c.geometry);
    for (char ch : std::string("*0AZ$%")) {
        EXPECT_EQ(measureBarCode(patternFor(std::string(1, ch)), c.geometry), c.columnsPerCharacter) << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(AllSizes, Sizes,
                         ::testing::Values(SizeCase{1, {5, 1, 3, 1}, 21}, SizeCase{2, {5, 1, 4, 2}, 29},
                                           SizeCase{3, {5, 2, 5, 1}, 34}, SizeCase{4, {7, 2, 6, 2}, 42},
                                           SizeCase{5, {8, 2, 8, 2}, 48}),
                         [](const auto& info) { return "Size" + std::to_string(info.param.size); });

// 0 and 6 lie just outside the sizes 1 to 5. The failure inside the try is reached when the call
// returns instead of throwing.
TEST(GeometryForSize, OtherSizesAreAProgramFault) {
    for (int size : {0, 6, -1}) {
        try {
            geometryForSize(size);
            ADD_FAILURE() << size;
        } catch (const ProgramError& e) {
            EXPECT_EQ(e.errorNumber, err::illegalFunctionCall);
        }
    }
}

// The whole output for one character: ESC 3 once to set the line spacing, then five equal strips.
// Each strip is ESC *, a mode byte, the column count with its low byte first, the columns, and CR
// LF.
TEST(RenderBarCode, StartStopCharacterAtSizeOne) {
    Collector printer;
    const BarCodeGeometry g = geometryForSize(1);
    renderBarCode(printer, patternFor("*"), g, 21);
    Bytes strip{27, 42, 1, 21, 0};
    // At size 1 a bar is 1 or 3 columns of 255, and a space is 2 or 4 columns of 0 because of its
    // extra dot. The runs add up to the 21 columns that the header announces.
    Bytes columns =
        columnsOf({{1, 255}, {4, 0}, {1, 255}, {2, 0}, {3, 255}, {2, 0}, {3, 255}, {2, 0}, {1, 255}, {2, 0}});
    strip.insert(strip.end(), columns.begin(), columns.end());
    strip.insert(strip.end(), {13, 10});
    Bytes expected{27, 51, 22};
    for (int i = 0; i < 5; ++i) expected.insert(expected.end(), strip.begin(), strip.end());
    EXPECT_EQ(printer.pending, expected);
}

TEST(RenderBarCode, FramedOneTwoThreeIsFiveIdenticalStripsOf105Columns) {
    Collector printer;
    const BarCodeGeometry g = geometryForSize(1);
    const std::string pattern = patternFor("*123*");
    const uint16_t columns = measureBarCode(pattern, g);
    EXPECT_EQ(columns, 105);
    renderBarCode(printer, pattern, g, columns);
    const Bytes& out = printer.pending;
    // Three bytes of line spacing, then five strips of 5 header bytes, 105 columns and CR LF: 3 +
    // 5 x 112 = 563. ASSERT stops the test here, since the iterator arithmetic below would run
    // past a shorter output.
    ASSERT_EQ(out.size(), 3u + 5u * (5 + 105 + 2));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{27, 51, 22}));
    const Bytes first(out.begin() + 3, out.begin() + 3 + 112);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 5), (Bytes{27, 42, 1, 105, 0}));
    EXPECT_EQ(first[5], 255);  // every strip starts with a bar
    EXPECT_EQ(Bytes(first.end() - 2, first.end()), (Bytes{13, 10}));
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(Bytes(out.begin() + 3 + 112 * i, out.begin() + 3 + 112 * (i + 1)), first) << "strip " << i + 1;
    }
    // Bytes 5 to 109 are the columns. Each is either a full bar or blank, because a strip has no
    // detail from top to bottom.
    for (size_t i = 5; i < 110; ++i) EXPECT_TRUE(first[i] == 0 || first[i] == 255);
}

// The first code wider than one count byte: 480 is 224 + 1 x 256, so the header must carry 224, 1.
TEST(RenderBarCode, TenCharactersAtSizeFiveMeasure480Columns) {
    Collector printer;
    const BarCodeGeometry g = geometryForSize(5);
    const std::string pattern = patternFor("*ABCDEFGH*");
    const uint16_t columns = measureBarCode(pattern, g);
    EXPECT_EQ(columns, 480);
    renderBarCode(printer, pattern, g, columns);
    EXPECT_EQ(Bytes(printer.pending.begin() + 3, printer.pending.begin() + 8), (Bytes{27, 42, 1, 224, 1}));
    EXPECT_EQ(printer.pending.size(), 3u + 8u * (5 + 480 + 2));
}

// 52 characters of 48 columns make 2496, which is 192 + 9 x 256. The CR LF is looked for right
// after the last column, so a strip cut short would show.
TEST(RenderBarCode, FiftyTwoCharactersAtSizeFiveAreSentWhole) {
    Collector printer;
    const BarCodeGeometry g = geometryForSize(5);
    const std::string pattern = patternFor("*" + std::string(50, 'W') + "*");
    const uint16_t columns = measureBarCode(pattern, g);
    EXPECT_EQ(columns, 2496);
    renderBarCode(printer, pattern, g, columns);
    const Bytes& out = printer.pending;
    EXPECT_EQ(Bytes(out.begin() + 3, out.begin() + 8), (Bytes{27, 42, 1, 192, 9}));
    ASSERT_EQ(out.size(), 3u + 8u * (5 + 2496 + 2));
    EXPECT_EQ(Bytes(out.begin() + 3 + 5 + 2496, out.begin() + 3 + 5 + 2496 + 2), (Bytes{13, 10}));
}

TEST(RenderBarCode, SpacesGetTheExtraDotsAndBarsDoNot) {
    // "-" is narrow bar, wide space, then narrow elements, wide bars at 7 and 9.
    const std::string pattern = patternFor("-");
    ASSERT_EQ(pattern, "0100001010");
    struct {
        int size;
        Bytes columns;
    } cases[] = {
        {1, columnsOf({{1, 255}, {4, 0}, {1, 255}, {2, 0}, {1, 255}, {2, 0}, {3, 255}, {2, 0}, {3, 255}, {2, 0}})},
        {2, columnsOf({{1, 255}, {6, 0}, {1, 255}, {3, 0}, {1, 255}, {3, 0}, {4, 255}, {3, 0}, {4, 255}, {3, 0}})},
        {3, columnsOf({{2, 255}, {6, 0}, {2, 255}, {3, 0}, {2, 255}, {3, 0}, {5, 255}, {3, 0}, {5, 255}, {3, 0}})},
    };
    for (const auto& c : cases) {
        const BarCodeGeometry g = geometryForSize(c.size);
        // The comparison drops the strip's five header bytes and its closing CR LF, leaving the
        // columns. At size 3 the wide space is 5 + 1 = 6 columns and a narrow one 2 + 1 = 3, while
        // the bars stay at 5 and 2.
        const Bytes strip = barCodeStrip(pattern, g, measureBarCode(pattern, g));
        EXPECT_EQ(Bytes(strip.begin() + 5, strip.end() - 2), c.columns) << "size " << c.size;
    }
}

TEST(MeasureBarCode, ALongerCodeThanTheColumnCountHoldsIsAnOverflow) {
    const BarCodeGeometry g = geometryForSize(5);
    try {
        // The pattern is made by hand, as 20000 wide elements: 10000 bars of 8 and 10000 spaces of
        // 10 come to 180000 columns, far above the 65535 that two count bytes can express.
        measureBarCode(std::string(20000, '1'), g);
        ADD_FAILURE();
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.errorNumber, 6);
    }
}

}  // namespace
}  // namespace tav
