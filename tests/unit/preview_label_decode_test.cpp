// Label streams as the label program prints them, built byte for byte from
// the printer protocol (tests/support: the Code 39 standard, sizes 1 to 5, the
// label layout), rendered by the preview and read back by an independent
// decoder (zbar on the PNG as cairo reads it), and the preview's own check.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/page_decode.h"
#include "tests/support/temporary_folder.h"
#include "tests/unit/preview_label_stream.h"
#include "tools/preview/escp_model.h"
#include "tools/preview/page_layout.h"
#include "tools/preview/page_stream.h"
#include "tools/preview/png_page.h"
#include "tools/preview/symbol_check.h"

namespace tav::preview {
namespace {

using namespace testingLabels;

TEST(PreviewLabelStream, GeneratorMatchesTheDocumentedExampleRun) {
    const Bytes run = labelRun("123", "", 1, 1);
    EXPECT_EQ(run.size(), 586u);
    EXPECT_EQ(Bytes(run.begin(), run.begin() + 15), (Bytes{27, 51, 28, 32, 32, 13, 10, 27, 51, 22, 27, 42, 1, 105, 0}));
}

TEST(PreviewLabelStream, BarsPlainCodeAndPaperFeedLandWhereTheLayoutPutsThem) {
    for (int size = 1; size <= 5; ++size) {
        SCOPED_TRACE("size " + std::to_string(size));
        const int lines = test::printedWidths(size).strips;
        const Paper paper = parseStream(test::barCodedLabel("  ", "*1*", "1", size));  // no closing ESC 2
        int64_t barTop = INT64_MAX, barBottom = 0, codeTop = INT64_MAX;
        for (const DotRun& r : paper.runs()) {
            const int64_t top = r.y + (firstPin(r.pins) - 1) * pinPitchUnits;
            const int64_t bottom = r.y + (lastPin(r.pins) - 1) * pinPitchUnits;
            if (r.kind == StrikeKind::graphics) {
                barTop = std::min(barTop, top);
                barBottom = std::max(barBottom, bottom);
            } else {
                codeTop = std::min(codeTop, r.y);
            }
        }
        // Ink of the bars, dot edges included: ((lines - 1) * 22 + 24) / 216 inch.
        EXPECT_EQ(barTop, 28 * 5);
        EXPECT_EQ(barBottom - barTop + pinPitchUnits, ((lines - 1) * 22 + 24) * 5);
        // The plain line starts 2/216 inch below the bottom of the bars.
        EXPECT_EQ((codeTop - pinPitchUnits / 2.0) - (barBottom + pinPitchUnits / 2.0), 2 * 5);
        EXPECT_EQ(paper.fedTo(), (106 + 22 * lines) * 5);
    }
}

// Writes the one page of a stream as PNG.
void writeOnePng(const Bytes& stream, const SheetSettings& sheet, const std::string& path) {
    size_t pages = 0;
    forEachPage(parseStream(stream), sheet, [&](const PageView& page) {
        ++pages;
        writePngPage(page, sheet, 300, path);
    });
    ASSERT_EQ(pages, 1u);
}

// Decodes a PNG file with zbar, Code 39 only, as a scanner would.
std::vector<std::string> zbarReadPng(const std::string& path) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS) << path;
    const int width = cairo_image_surface_get_width(png);
    const int height = cairo_image_surface_get_height(png);
    const int stride = cairo_image_surface_get_stride(png);
    const unsigned char* data = cairo_image_surface_get_data(png);
    std::vector<unsigned char> grey(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto pixel = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
            grey[static_cast<size_t>(y) * width + x] =
                static_cast<unsigned char>((((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255)) / 3);
        }
    }
    cairo_surface_destroy(png);
    return test::zbarReadGrey(width, height, grey);
}

struct CodeCase {
    const char* name;
    std::string code;
    const char* reads;  // between the outer start and stop characters
};

const CodeCase codeCases[] = {
    {"digits", "0123456789", "0123456789"}, {"letters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {"specials", "-. $/+%", "-. $/+%"},     {"sixteen", "AB12-34.56 $/+%Z", "AB12-34.56 $/+%Z"},
    {"own_asterisks", "*123*", "123"},      {"own_stop_only", "12*", "12"},
    {"lower_case", "abc", "ABC"},           {"widest", widestCode, widestCode.c_str()},
};

class PreviewLabelDecode : public testing::TestWithParam<int> {};

TEST_P(PreviewLabelDecode, ZbarReadsExactlyTheCodeFromThePngAndTheCheckAgrees) {
    const int size = GetParam();
    SheetSettings sheet;
    sheet.pageLength = 2;
    sheet.paperWidth = 21;  // the widest code at size 5 takes 20.4 inches
    const test::TemporaryFolder folder("preview_decode_");
    const std::filesystem::path& dir = folder.path();
    for (const CodeCase& c : codeCases) {
        SCOPED_TRACE(std::string(c.name) + " at size " + std::to_string(size));
        const std::string png = (dir / ("preview_decode_" + std::to_string(size) + "_" + c.name + ".png")).string();
        const Bytes stream = labelRun(c.code, "PRICE 1.95", size, 1);
        writeOnePng(stream, sheet, png);
        EXPECT_EQ(zbarReadPng(png), std::vector<std::string>{c.reads});
        std::filesystem::remove(png);
        const std::vector<SymbolReading> readings = readSymbols(parseStream(stream), sheet);
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_TRUE(readings[0].readable);
        EXPECT_EQ(readings[0].data, c.reads);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PreviewLabelDecode, testing::Range(1, 6),
                         [](const testing::TestParamInfo<int>& info) { return "size" + std::to_string(info.param); });

TEST(PreviewSymbolCheck, ReadsEveryLabelInPrintOrderWithItsPage) {
    const Bytes stream = labelRun("111", "first run", 1, 12) + labelRun("ABC", "", 4, 1) + labelRun("*", "", 1, 1);
    const std::vector<SymbolReading> readings = readSymbols(parseStream(stream), SheetSettings{});

    std::vector<SymbolReading> expected(11, {1, true, "111", {}, {}, "CODE-39"});
    expected.push_back({2, true, "111", {}, {}, "CODE-39"});
    expected.push_back({2, true, "ABC", {}, {}, "CODE-39"});
    expected.push_back({2, false, "", {}, {}, ""});  // a lone start character carries nothing
    ASSERT_EQ(readings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("bar code " + std::to_string(i + 1));
        EXPECT_EQ(readings[i].page, expected[i].page);
        EXPECT_EQ(readings[i].readable, expected[i].readable);
        EXPECT_EQ(readings[i].data, expected[i].data);
        EXPECT_EQ(readings[i].symbology, expected[i].symbology);
        EXPECT_EQ(readings[i].offPaper, "");
        EXPECT_EQ(readings[i].shortQuietZone, "");
    }
}

// Bars whose dots run together across the middle: a scanner crossing there
// sees no narrow spaces, though the dots' round ends leave gaps at the top
// and the bottom, where a decoder of the whole image still finds the code.
TEST(PreviewSymbolCheck, ReadsOnlyAcrossTheMiddleOfTheBars) {
    const Bytes stream = labelRun("123", "", 1, 1);
    struct DotCase {
        double diameter;  // inches
        bool readable;
    };
    for (const DotCase c : {DotCase{1.0 / 72, true}, DotCase{0.02, true}, DotCase{0.03, false}, DotCase{0.04, false}}) {
        SCOPED_TRACE("dot diameter " + std::to_string(c.diameter));
        SheetSettings sheet;
        sheet.dotDiameter = c.diameter;
        const std::vector<SymbolReading> readings = readSymbols(parseStream(stream), sheet);
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_EQ(readings[0].readable, c.readable);
        EXPECT_EQ(readings[0].data, c.readable ? "123" : "");
    }
    SheetSettings large;
    large.dotDiameter = 0.03;
    large.pageLength = 2;
    const test::TemporaryFolder folder("preview_check_");
    const std::string png = (folder.path() / "large_dots.png").string();
    writeOnePng(stream, large, png);
    EXPECT_EQ(zbarReadPng(png), std::vector<std::string>{"123"});  // from the edges only
    std::filesystem::remove(png);
}

// A size-1 symbol "*1*" of `strips` strips 22/216 inch apart (taller than a
// page from 108 on), with `beside` printed on the line of its first strip
// right after its last bar.
Bytes stackedSymbol(int strips, const std::string& beside = "") {
    Bytes out{27, 51, 22};
    const Bytes columns = test::barCodeColumns("*1*", 1);
    for (int i = 0; i < strips; ++i) {
        out.insert(out.end(), {27, 42, 1, static_cast<uint8_t>(columns.size()), 0});
        out.insert(out.end(), columns.begin(), columns.end());
        if (i == 0) out.insert(out.end(), beside.begin(), beside.end());
        out.insert(out.end(), {13, 10});
    }
    return out;
}

// Where a symbol lies on the paper: off it, it fails the check; on it, with
// a quiet zone narrower than ten narrow elements, it reads with a warning.
// The narrowest element of a size-1 symbol is its narrow space, 0.011 inch
// as printed: its quiet zones must be 0.11 inch.
struct PlacementCase {
    const char* name;
    Bytes stream;
    double paperWidth, leftMargin;
    std::string offPaper;
    std::string shortQuietZone;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class PreviewSymbolPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(PreviewSymbolPlacement, IsJudgedWhereItLiesOnThePaper) {
    const PlacementCase& c = GetParam();
    SheetSettings sheet;
    sheet.paperWidth = c.paperWidth;
    sheet.leftMargin = c.leftMargin;
    const std::vector<SymbolReading> readings = readSymbols(parseStream(c.stream), sheet);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].page, 1u);
    EXPECT_EQ(readings[0].readable, c.offPaper.empty());  // the check's own raster has white around it
    EXPECT_EQ(readings[0].offPaper, c.offPaper);
    EXPECT_EQ(readings[0].shortQuietZone, c.shortQuietZone);
}

INSTANTIATE_TEST_SUITE_P(
    All, PreviewSymbolPlacement,
    testing::Values(
        // 22 symbol characters at size 5: the last bar ends 8.76 inches right of column 0.
        PlacementCase{"past_the_right_edge", labelRun("ABCDEFGHIJ0123456789", "", 5, 1), 8, 0.25,
                      "it reaches 1.02 inches past the right edge of the 8.00-inch paper", ""},
        PlacementCase{"the_widest_code", labelRun(widestCode, "", 5, 1), 8, 0.25,
                      "it reaches 12.62 inches past the right edge of the 8.00-inch paper", ""},
        PlacementCase{"over_the_left_edge", labelRun("1", "", 1, 1), 8, 0,
                      "it reaches 0.01 inches past the left edge of the paper", ""},
        // 120 strips, 12.2 inches of bars, cut where page 1 ends.
        PlacementCase{"past_the_page_end", stackedSymbol(120), 8, 0.25, "it runs 1.47 inches past the end of page 1",
                      ""},
        PlacementCase{"quiet_zones_wide_enough", stackedSymbol(5, "      X"), 8, 0.12, "", ""},
        PlacementCase{"paper_edge_near_on_the_left", stackedSymbol(5), 8, 0.1, "",
                      "the quiet zone left of it is 0.09 inches on the paper, less than 10 narrow elements (0.11 "
                      "inches)"},
        PlacementCase{"text_near_on_the_right", stackedSymbol(5, "X"), 8, 0.25, "",
                      "the quiet zone right of it is 0.01 inches on the paper, less than 10 narrow elements (0.11 "
                      "inches)"},
        PlacementCase{"both_near", stackedSymbol(5, "X"), 8, 0.05, "",
                      "the quiet zones left and right of it are 0.04 and 0.01 inches on the paper, less than 10 "
                      "narrow elements (0.11 inches)"}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tav::preview
