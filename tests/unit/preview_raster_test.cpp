// The preview's drawing: bars become single shapes, shapes are drawn with
// the ink they cover, and PNG rows come out of the row compressor exactly
// as they went in.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/preview_label_stream.h"
#include "tools/preview/escp_model.h"
#include "tools/preview/raster.h"
#include "tools/preview/row_deflate.h"

namespace tav::preview {
namespace {

using namespace testingLabels;

std::vector<InkShape> barShapes(const Paper& paper, double diameter) {
    BarShaper bars(diameter);
    for (const DotRun& run : paper.runs()) {
        if (run.kind == StrikeKind::graphics) bars.add(run);
    }
    return bars.shapes();
}

TEST(PreviewInkShapes, EveryBarOfALabelIsOneShapeAsTallAsItsStrips) {
    for (int size : {1, 3, 5}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const Paper paper = parseStream(labelRun("AB-12", "", size, 1));
        const std::vector<InkShape> shapes = barShapes(paper, 15);
        ASSERT_EQ(shapes.size(), 7u * 5);  // five bars in each of the seven symbol characters
        const test::PrintedWidths widths = test::printedWidths(size);
        const int lines = widths.strips;
        for (const InkShape& s : shapes) {
            EXPECT_EQ(s.y0, 140);  // pin 1 of the first strip
            EXPECT_EQ(s.y1, 140 + (lines - 1) * 110 + 105);
            const int64_t columns = (s.x1 - s.x0) / graphicsColumnUnits + 1;
            EXPECT_TRUE(columns == widths.narrowBar || columns == widths.wideBar) << columns;
        }
    }
}

TEST(PreviewInkShapes, DotsThatDoNotTouchStaySeparate) {
    // Pins 1 and 3 of three equal columns, with dots smaller than a column.
    const Paper paper = parseStream(Bytes{27, 42, 1, 3, 0, 0xA0, 0xA0, 0xA0});
    EXPECT_EQ(barShapes(paper, 15), (std::vector<InkShape>{{0, 0, 18, 0}, {0, 30, 18, 30}}));
    EXPECT_EQ(barShapes(paper, 8).size(), 6u);
    EXPECT_EQ(barShapes(paper, 40), (std::vector<InkShape>{{0, 0, 18, 30}}));
}

double inkOf(const GreyImage& image) {
    double ink = 0;
    for (uint8_t p : image.pixels) ink += (255.0 - p) / 255;
    return ink;
}

TEST(PreviewRaster, ShapesDarkenExactlyTheAreaTheyCover) {
    // Pixels of 1 unit; shapes placed off the pixel grid.
    const PixelMap map{1.0, 0.37, 0.61, 7.5};
    struct Case {
        InkShape shape;
        double width, height;  // of the centre rectangle
    };
    for (const Case& c : {Case{{20, 20, 20, 20}, 0, 0}, Case{{20, 20, 38, 20}, 18, 0}, Case{{20, 20, 20, 125}, 0, 105},
                          Case{{20, 20, 83, 245}, 63, 225}}) {
        const GreyImage image = rasterize({c.shape}, map, 120, 280);
        const double r = map.radius;
        const double area = c.width * c.height + 2 * r * (c.width + c.height) + std::numbers::pi * r * r;
        EXPECT_NEAR(inkOf(image), area, area * 0.01) << c.width << " x " << c.height;
    }
    // Inside a bar the paper is black; beyond its dots it is untouched.
    const GreyImage bar = rasterize({{20, 20, 83, 245}}, map, 120, 280);
    EXPECT_EQ(bar.pixels[100 * 120 + 50], 0);
    EXPECT_EQ(bar.pixels[100 * 120 + 95], 255);
    EXPECT_EQ(bar.pixels[5 * 120 + 10], 255);
}

// Undoes PNG filters 0 (none) and 2 (up) of rows of `width` grey pixels.
std::vector<uint8_t> unfilter(const std::vector<uint8_t>& data, int width, int rows) {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> above(static_cast<size_t>(width), 0);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = data.data() + static_cast<size_t>(r) * (width + 1);
        EXPECT_TRUE(row[0] == 0 || row[0] == 2) << "filter " << int(row[0]);
        for (int x = 0; x < width; ++x) above[x] = static_cast<uint8_t>(row[1 + x] + (row[0] == 2 ? above[x] : 0));
        pixels.insert(pixels.end(), above.begin(), above.end());
    }
    return pixels;
}

TEST(PreviewRowDeflate, RowsInflateToExactlyWhatWentIn) {
    std::mt19937 random(7);
    for (int width : {1, 3, 4, 300, 2401, RowDeflater::maxWidth}) {
        SCOPED_TRACE("width " + std::to_string(width));
        // Blank rows, repeats, runs of grey, noise and rows that differ from
        // the one above in one pixel.
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> row(static_cast<size_t>(width), 255);
        int rows = 0;
        auto add = [&](int times) {
            for (int i = 0; i < times; ++i, ++rows) pixels.insert(pixels.end(), row.begin(), row.end());
        };
        add(3);
        for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(x / 7 % 3 == 0 ? 0 : 255);
        add(4);
        for (auto& p : row) p = static_cast<uint8_t>(random());
        add(2);
        row[static_cast<size_t>(width / 2)] ^= 1;
        add(1);
        RowDeflater deflater(width);
        for (int r = 0; r < rows; ++r) {
            if (r == 1 || r == 5) {
                deflater.repeatRow(1);
            } else {
                deflater.row(pixels.data() + static_cast<size_t>(r) * width);
            }
        }
        deflater.finish();
        const std::string& packed = deflater.output();
        std::vector<uint8_t> data(static_cast<size_t>(rows) * (width + 1));
        uLongf size = static_cast<uLongf>(data.size());
        ASSERT_EQ(uncompress(data.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                             static_cast<uLong>(packed.size())),
                  Z_OK);  // the Adler-32 checksum included
        ASSERT_EQ(size, data.size());
        EXPECT_EQ(unfilter(data, width, rows), pixels);
    }
}

TEST(PreviewRowDeflate, RepeatedAndBlankRowsCostAFewBytesEach) {
    std::vector<uint8_t> blank(2400, 255);
    RowDeflater deflater(2400);
    deflater.row(blank.data());
    deflater.repeatRow(3299);  // a letter page at 300 dpi
    deflater.finish();
    EXPECT_LT(deflater.output().size(), 3300u * 20);
}

}  // namespace
}  // namespace tav::preview
