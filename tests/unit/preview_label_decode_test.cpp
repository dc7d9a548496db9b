// Label streams as the label program prints them, built byte for byte from
// the printer protocol (tests/support: the Code 39 standard, sizes 1 to 5, the
// label layout), rendered by the preview and read back by an independent decoder.
#include <cairo.h>
#include <gtest/gtest.h>
#include <zbar.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/expected_labels.h"
#include "tools/preview/page_layout.h"
#include "tools/preview/page_render.h"
#include "tools/preview/stream_parser.h"
#include "tools/preview/symbol_check.h"

namespace tav::preview {
namespace {

using Bytes = test::PrinterBytes;
using test::operator+;

std::string framed(std::string code) {
    if (code.front() != '*') code.insert(code.begin(), '*');
    if (code.back() != '*') code.push_back('*');
    return code;
}

// One bar-coded print run: `count` labels of `code` with `textLine`.
Bytes labelRun(const std::string& code, std::string textLine, int size, int count) {
    if (textLine.empty()) textLine = "  ";
    return test::times(count, test::barCodedLabel(textLine, framed(code), code, size)) + test::spacingSixth;
}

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
        std::int64_t barTop = INT64_MAX, barBottom = 0, codeTop = INT64_MAX;
        for (const DotRun& r : paper.runs()) {
            const std::int64_t top = r.y + (firstPin(r.pins) - 1) * kPinPitchUnits;
            const std::int64_t bottom = r.y + (lastPin(r.pins) - 1) * kPinPitchUnits;
            if (r.kind == StrikeKind::graphics) {
                barTop = std::min(barTop, top);
                barBottom = std::max(barBottom, bottom);
            } else {
                codeTop = std::min(codeTop, r.y);
            }
        }
        // Ink of the bars, dot edges included: ((lines - 1) * 22 + 24) / 216 inch.
        EXPECT_EQ(barTop, 28 * 5);
        EXPECT_EQ(barBottom - barTop + kPinPitchUnits, ((lines - 1) * 22 + 24) * 5);
        // The plain line starts 2/216 inch below the bottom of the bars.
        EXPECT_EQ((codeTop - kPinPitchUnits / 2.0) - (barBottom + kPinPitchUnits / 2.0), 2 * 5);
        EXPECT_EQ(paper.fedTo(), (106 + 22 * lines) * 5);
    }
}

// Decodes a PNG file with zbar, Code 39 only, as a scanner would.
std::vector<std::string> zbarReadPng(const std::string& path) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS) << path;
    const int width = cairo_image_surface_get_width(png);
    const int height = cairo_image_surface_get_height(png);
    const int stride = cairo_image_surface_get_stride(png);
    const unsigned char* data = cairo_image_surface_get_data(png);
    std::vector<unsigned char> grey(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto pixel = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
            grey[static_cast<std::size_t>(y) * width + x] =
                static_cast<unsigned char>((((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255)) / 3);
        }
    }
    cairo_surface_destroy(png);

    zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_CODE39, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_t* image = zbar::zbar_image_create();
    zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    zbar::zbar_scan_image(scanner, image);
    std::vector<std::string> found;
    for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image); s != nullptr;
         s = zbar::zbar_symbol_next(s)) {
        EXPECT_EQ(zbar::zbar_symbol_get_type(s), zbar::ZBAR_CODE39);
        found.emplace_back(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
    }
    zbar::zbar_image_destroy(image);
    zbar::zbar_image_scanner_destroy(scanner);
    return found;
}

struct CodeCase {
    const char* name;
    const char* code;
    const char* reads;  // between the outer start and stop characters
};

const CodeCase kCodes[] = {
    {"digits", "0123456789", "0123456789"}, {"letters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {"specials", "-. $/+%", "-. $/+%"},     {"sixteen", "AB12-34.56 $/+%Z", "AB12-34.56 $/+%Z"},
    {"own_asterisks", "*123*", "123"},      {"own_stop_only", "12*", "12"},
    {"lower_case", "abc", "ABC"},
};

class PreviewLabelDecode : public testing::TestWithParam<int> {};

TEST_P(PreviewLabelDecode, ZbarReadsExactlyTheCodeFromThePng) {
    const int size = GetParam();
    SheetSettings sheet;
    sheet.pageLength = 2;
    sheet.paperWidth = 12;  // all 26 letters at size 5 take 11.2 inches
    const std::filesystem::path dir = testing::TempDir();
    for (const CodeCase& c : kCodes) {
        SCOPED_TRACE(std::string(c.name) + " at size " + std::to_string(size));
        const std::string png = (dir / ("preview_decode_" + std::to_string(size) + "_" + c.name + ".png")).string();
        const Paper paper = parseStream(labelRun(c.code, "PRICE 1.95", size, 1));
        ASSERT_EQ(writePng(paper, sheet, 300, png), std::vector<std::string>{png});
        EXPECT_EQ(zbarReadPng(png), std::vector<std::string>{c.reads});
        std::filesystem::remove(png);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PreviewLabelDecode, testing::Range(1, 6),
                         [](const testing::TestParamInfo<int>& info) { return "size" + std::to_string(info.param); });

TEST(PreviewSymbolCheck, ReadsEveryLabelInPrintOrderWithItsPage) {
    Bytes stream = labelRun("111", "first run", 1, 12);
    const Bytes second = labelRun("ABC", "", 4, 1);
    const Bytes lone = labelRun("*", "", 1, 1);
    stream.insert(stream.end(), second.begin(), second.end());
    stream.insert(stream.end(), lone.begin(), lone.end());
    const std::vector<SymbolReading> readings = readSymbols(parseStream(stream), SheetSettings{}, 300);

    std::vector<SymbolReading> expected(11, {1, true, "111", false});
    expected.push_back({2, true, "111", false});
    expected.push_back({2, true, "ABC", false});
    expected.push_back({2, false, "", false});  // a lone start character carries nothing
    ASSERT_EQ(readings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("bar code " + std::to_string(i + 1));
        EXPECT_EQ(readings[i].page, expected[i].page);
        EXPECT_EQ(readings[i].readable, expected[i].readable);
        EXPECT_EQ(readings[i].data, expected[i].data);
    }
}

TEST(PreviewSymbolCheck, SymbolPastThePaperEdgeIsStillReadAndFlagged) {
    // 22 symbol characters at size 5 are 8.8 inches wide.
    const std::vector<SymbolReading> readings =
        readSymbols(parseStream(labelRun("ABCDEFGHIJ0123456789", "", 5, 1)), SheetSettings{}, 300);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_TRUE(readings[0].readable);
    EXPECT_EQ(readings[0].data, "ABCDEFGHIJ0123456789");
    EXPECT_TRUE(readings[0].pastPaperEdge);
}

}  // namespace
}  // namespace tav::preview
