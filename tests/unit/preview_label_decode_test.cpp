// Label streams as the label program prints them, built here byte for byte
// from the printer protocol (Code 39 patterns, sizes 1 to 5, the label
// layout), rendered by the preview and read back by an independent decoder.
#include <cairo.h>
#include <gtest/gtest.h>
#include <zbar.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/preview/page_layout.h"
#include "tools/preview/page_render.h"
#include "tools/preview/stream_parser.h"
#include "tools/preview/symbol_check.h"

namespace tav::preview {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Code 39 characters: nine elements (bar, space, ... bar), 1 = wide.
const std::map<char, std::string> kCode39 = {
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
    {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
    {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
    {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
    {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
    {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
    {'Z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'*', "010010100"},
    {'$', "010101000"}, {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"}};

struct Geometry {
    int barLines, narrowDots, wideDots, spaceExtraDots;
};
const Geometry kSizes[6] = {{}, {5, 1, 3, 1}, {5, 1, 4, 2}, {5, 2, 5, 1}, {7, 2, 6, 2}, {8, 2, 8, 2}};

std::string framed(std::string code) {
    if (code.front() != '*') code.insert(code.begin(), '*');
    if (code.back() != '*') code.push_back('*');
    return code;
}

Bytes barCodeColumns(const std::string& framedCode, const Geometry& g) {
    Bytes columns;
    for (char c : framedCode) {
        const std::string elements = kCode39.at(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))) + "0";
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const bool bar = i % 2 == 0;
            const int width = (elements[i] == '1' ? g.wideDots : g.narrowDots) + (bar ? 0 : g.spaceExtraDots);
            columns.insert(columns.end(), static_cast<std::size_t>(width), bar ? 255 : 0);
        }
    }
    return columns;
}

// One bar-coded print run: `count` labels of `code` with `textLine`.
Bytes labelRun(const std::string& code, std::string textLine, int size, int count) {
    const Geometry& g = kSizes[size];
    const Bytes columns = barCodeColumns(framed(code), g);
    if (textLine.empty()) textLine = "  ";
    auto add = [](Bytes& out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); };
    Bytes out;
    for (int label = 0; label < count; ++label) {
        add(out, {27, 51, 28});
        out.insert(out.end(), textLine.begin(), textLine.end());
        add(out, {13, 10, 27, 51, 22});
        for (int strip = 0; strip < g.barLines; ++strip) {
            add(out, {27, 42, 1, static_cast<std::uint8_t>(columns.size() % 256),
                      static_cast<std::uint8_t>(columns.size() / 256)});
            out.insert(out.end(), columns.begin(), columns.end());
            add(out, {13, 10});
        }
        add(out, {27, 51, 4, 32, 13, 10, 27, 51, 74});
        out.insert(out.end(), code.begin(), code.end());
        add(out, {13, 10});
    }
    add(out, {27, 50});
    return out;
}

TEST(PreviewLabelStream, GeneratorMatchesTheDocumentedExampleRun) {
    const Bytes run = labelRun("123", "", 1, 1);
    EXPECT_EQ(run.size(), 586u);
    EXPECT_EQ(Bytes(run.begin(), run.begin() + 15), (Bytes{27, 51, 28, 32, 32, 13, 10, 27, 51, 22, 27, 42, 1, 105, 0}));
}

TEST(PreviewLabelStream, BarsPlainCodeAndPaperFeedLandWhereTheLayoutPutsThem) {
    for (int size = 1; size <= 5; ++size) {
        SCOPED_TRACE("size " + std::to_string(size));
        const int lines = kSizes[size].barLines;
        Bytes run = labelRun("1", "", size, 1);
        run.resize(run.size() - 2);  // without the closing ESC 2
        const Paper paper = parseStream(run);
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
