/*
 * Draws a laid-out label as a black and white page and tells which part of that page its symbol
 * takes. An upright label goes straight onto the page; one with a quarter turn is first drawn
 * upright on a byte canvas, whose black runs are then copied across turned. The symbol's area
 * follows the same turn, so it matches the drawn page.
 */
#include "subsystems/label_pages/label_page_drawing.h"

#include <algorithm>
#include <vector>

namespace tav::labelpages {

namespace {

// The label upright, a byte a dot, before it goes onto the page.
struct Canvas {
    int width, height;
    // Row by row, 1 for black; it must hold width times height bytes before fill writes to it.
    std::vector<uint8_t> black;
    // The right and bottom edges are exclusive. Whatever lies outside the canvas is cut off, and
    // an empty rectangle draws nothing.
    void fill(const labelpage::DotRect& r) {
        for (int y = std::max(0, r.y0); y < std::min(height, r.y1); ++y)
            for (int x = std::max(0, r.x0); x < std::min(width, r.x1); ++x)
                black[static_cast<size_t>(y) * width + x] = 1;
    }
};

}  // namespace

// Text is rendered at the layout's own resolution, so its dots match those the bars were laid out
// in.
labelpage::PageBitmap drawLabelPage(const labellayout::LabelLayout& layout, const labeltype::TypeFace& face) {
    labelpage::PageBitmap page(layout.pageWidth, layout.pageHeight);
    if (!layout.quarterTurn) {
        // Upright, straight onto the page: the bars, then the text's runs of
        // black along its rows.
        for (const labelpage::DotRect& bar : layout.bars)
            page.fill({bar.x0 + layout.left, bar.y0 + layout.top, bar.x1 + layout.left, bar.y1 + layout.top});
        const labelpage::DotRect label{layout.left, layout.top, layout.left + layout.width, layout.top + layout.height};
        for (const labellayout::PlacedText& text : layout.texts) {
            const labeltype::TextImage image = face.render(text.text, text.points, layout.dotsPerInch);
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width;) {
                    if (!image.blackAt(x, y)) {
                        ++x;
                        continue;
                    }
                    // Gathers neighbouring black dots so that each run costs one fill: black at 3,
                    // 4 and 5 gives start 3 and x 6, the exclusive end.
                    const int start = x;
                    while (x < image.width && image.blackAt(x, y)) ++x;
                    // Within the label, as the canvas of a turned one keeps it.
                    const int row = label.y0 + text.y + y;
                    page.fill({std::max(label.x0, label.x0 + text.x + start), std::max(label.y0, row),
                               std::min(label.x1, label.x0 + text.x + x), std::min(label.y1, row + 1)});
                }
        }
        return page;
    }
    Canvas canvas{layout.width, layout.height, {}};
    canvas.black.assign(static_cast<size_t>(canvas.width) * canvas.height, 0);
    for (const labelpage::DotRect& bar : layout.bars) canvas.fill(bar);
    for (const labellayout::PlacedText& text : layout.texts) {
        const labeltype::TextImage image = face.render(text.text, text.points, layout.dotsPerInch);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.blackAt(x, y)) canvas.fill({text.x + x, text.y + y, text.x + x + 1, text.y + y + 1});
    }
    // Runs of black along the canvas rows, onto the page turned clockwise
    // (the label's top to the page's right).
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width;) {
            if (!canvas.black[static_cast<size_t>(y) * canvas.width + x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < canvas.width && canvas.black[static_cast<size_t>(y) * canvas.width + x]) ++x;
            // Canvas row 0 lands in the rightmost column and the last row in the leftmost: with
            // left 20 and height 100, row 0 goes to column 119 and row 99 to column 20. The run's
            // x positions become page rows, counted down from top.
            const int column = layout.left + canvas.height - 1 - y;
            page.fill({column, layout.top + start, column + 1, layout.top + x});
        }
    return page;
}

labelpage::DotRect symbolAreaOnPage(const labellayout::LabelLayout& layout) {
    // The wider quiet zone is used on all four sides, above and below the symbol as well.
    const int quiet = std::max(layout.quietLeft, layout.quietRight);
    // In the label's dots, upright.
    const int x0 = layout.symbolLeft - quiet, x1 = layout.symbolLeft + layout.symbolWidth + quiet;
    const int y0 = layout.symbolTop - quiet, y1 = layout.symbolTop + layout.barHeight + layout.guardDescent + quiet;
    // Turning swaps the ends, because the lower edge y1 becomes the left one. With left 20 and
    // height 100, rows 10 to 40 become columns 80 to 110, still with an exclusive end, which is
    // why no 1 is subtracted here as it is for a single row in drawLabelPage.
    labelpage::DotRect area =
        layout.quarterTurn ? labelpage::DotRect{layout.left + layout.height - y1, layout.top + x0,
                                                layout.left + layout.height - y0, layout.top + x1}
                           : labelpage::DotRect{layout.left + x0, layout.top + y0, layout.left + x1, layout.top + y1};
    // The added quiet zone can reach past the paper, so the area is cut to the page.
    area.x0 = std::max(area.x0, 0);
    area.y0 = std::max(area.y0, 0);
    area.x1 = std::min(area.x1, layout.pageWidth);
    area.y1 = std::min(area.y1, layout.pageHeight);
    return area;
}

}  // namespace tav::labelpages
