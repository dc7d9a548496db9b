/*
 * Draws one page as a PNG from top to bottom, holding the pixels of one band of rows at a time.
 * The page's runs become shapes, the shapes are mapped to pixels and sorted by first row, and a
 * sweep keeps a list of those that reach the current band. Blank stretches and equal neighbouring
 * rows are passed on as repeats instead of pixels.
 */
#include "tools/preview/png_page.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "tools/preview/ink_shapes.h"
#include "tools/preview/output_file.h"
#include "tools/preview/png_file.h"
#include "tools/preview/preview_error.h"
#include "tools/preview/raster.h"

namespace tav::preview {
namespace {

constexpr int bandRows = 32;

int pixels(double inches, double dpi) { return static_cast<int>(std::ceil(inches * dpi - 1e-9)); }

// The shapes of a page in pixels, ordered by their first row (counted into
// the rows of the page: a page holds thousands of dots).
std::vector<PixelShape> pageShapes(const PageView& page, const SheetSettings& sheet, const PixelMap& map, int height) {
    std::vector<PixelShape> shapes;
    for (const InkShape& shape : pageInkShapes(page, sheet)) shapes.push_back(map(shape));
    // Shapes starting above the page count as row 0 and those below as row `height`. That makes
    // height + 1 buckets, and the shift by one below needs one slot more.
    auto rowOf = [&](const PixelShape& s) { return static_cast<size_t>(std::clamp(s.topRow(), 0, height)); };
    std::vector<size_t> start(static_cast<size_t>(height) + 2, 0);
    for (const PixelShape& s : shapes) ++start[rowOf(s) + 1];
    // After this sum start[r] is the number of shapes that begin before row r, the place of the
    // first one in row r. For rows 5, 2, 5 the shapes go to places 1, 0 and 2.
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<PixelShape> ordered(shapes.size());
    for (const PixelShape& s : shapes) ordered[start[rowOf(s)]++] = s;
    return ordered;
}

}  // namespace

std::vector<InkShape> pageInkShapes(const PageView& page, const SheetSettings& sheet) {
    const double radius = sheet.radiusUnits();
    BarShaper bars(2 * radius);
    std::vector<InkShape> dots;
    for (const DotRun& run : page.paper.runs()) {
        if (!page.shows(run, radius)) continue;
        if (run.kind == StrikeKind::graphics) {
            bars.add(run);
        } else {
            addTextDots(dots, run);
        }
    }
    // The bars are read only after the last run has been added; the text dots follow them.
    std::vector<InkShape> shapes = bars.shapes();
    shapes.insert(shapes.end(), dots.begin(), dots.end());
    return shapes;
}

std::string pngPageName(const std::string& output, size_t page, size_t pageCount) {
    if (pageCount <= 1) return output;
    const size_t slash = output.find_last_of('/');
    size_t dot = output.find_last_of('.');
    // A dot inside a directory name is no extension: for "a.b/page" the number goes at the end.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = output.size();
    // At least three digits, more if the page count needs them: page 7 of 12 gets "-007", page 7
    // of 1200 "-0007".
    const size_t digits = std::max<size_t>(3, std::to_string(pageCount).size());
    std::string number = std::to_string(page);
    number.insert(0, digits - std::min(digits, number.size()), '0');
    return output.substr(0, dot) + "-" + number + output.substr(dot);
}

void writePngPage(const PageView& page, const SheetSettings& sheet, double dpi, const std::string& path) {
    const int paperColumns = static_cast<int>(std::lround(sheet.paperWidth * dpi));
    // Ink beyond the right edge widens the image: 8-inch paper with 0.25 inch of overhang at 200
    // dpi gives 1650 columns, 1600 of them paper.
    const int width = std::max(paperColumns, pixels(sheet.paperWidth + page.overhang(sheet), dpi));
    const int height = pixels(sheet.pageLength, dpi);
    // Tested before the output file is opened, so a page that is too wide raises the error first.
    if (width > maxImageWidth) {
        throw PreviewError("page " + std::to_string(page.number) + " would be " + std::to_string(width) +
                           " pixels wide at this resolution, more than " + std::to_string(maxImageWidth) +
                           "; choose a lower --dpi or write a PDF");
    }
    const double scale = dpi / unitsPerInch;
    const PixelMap map{scale, sheet.leftMargin * unitsPerInch, sheet.topMargin * unitsPerInch - page.span.originY,
                       sheet.dotDiameter * dpi / 2};
    const std::vector<PixelShape> shapes = pageShapes(page, sheet, map, height);

    OutputFile file(path);
    PngFile png(file, width, height, dpi);
    Band band(width);
    std::vector<const PixelShape*> active;
    size_t next = 0;
    bool blankWritten = false;  // the last row written is the blank row
    for (int row = 0; row < height;) {
        std::erase_if(active, [&](const PixelShape* s) { return s->endRow() <= row; });
        while (next < shapes.size() && shapes[next].endRow() <= row) ++next;  // above the page
        // No shape touches this row. With the next one starting at row 500 and the sweep at row
        // 100, one blank row is written and 399 repeats follow.
        if (active.empty() && (next == shapes.size() || shapes[next].topRow() > row)) {
            // Paper without ink, up to the next shape.
            const int end = next == shapes.size() ? height : std::min(height, shapes[next].topRow());
            int count = end - row;
            // repeatRow repeats the last row written, so a blank one must come first unless it is
            // already there.
            if (!blankWritten) {
                band.start(row, 1, paperColumns);
                band.ink({});
                png.rows(band.pixels(), 1);
                --count;
                blankWritten = true;
            }
            png.repeatRow(count);
            row = end;
            continue;
        }
        const int end = std::min(height, row + bandRows);
        while (next < shapes.size() && shapes[next].topRow() < end) active.push_back(&shapes[next++]);
        band.start(row, end - row, paperColumns);
        band.ink(active);
        for (int i = 0; i < end - row; ++i) {
            if (band.repeatsRowAbove(i)) {
                png.repeatRow(1);
            } else {
                png.rows(band.row(i), 1);
            }
        }
        // The band may have ended in ink, so the next blank stretch has to draw its own row.
        blankWritten = false;
        row = end;
    }
    // Comes before file.finish because it still writes the remaining image data and the end chunk;
    // it raises an error if the rows do not add up to the height.
    png.finish();
    file.finish();
}

}  // namespace tav::preview
