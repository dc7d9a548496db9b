// The one file that calls the bar-code reader (<zbar.h>).
#include "subsystems/label_pages/label_page_check.h"

#include <zbar.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/message_text.h"

namespace tav::labelpages {

namespace {

using namespace zbar;  // NOLINT: the reader's C interface, in its C++ namespace

zbar_symbol_type_t zbarType(symbology::Symbology s) {
    switch (s) {
    case symbology::Symbology::code39: return ZBAR_CODE39;
    case symbology::Symbology::ean13: return ZBAR_EAN13;
    case symbology::Symbology::upca: return ZBAR_UPCA;
    case symbology::Symbology::ean8: return ZBAR_EAN8;
    case symbology::Symbology::code128: return ZBAR_CODE128;
    case symbology::Symbology::qr: return ZBAR_QRCODE;
    }
    return ZBAR_NONE;
}

struct Scanner {
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_t* image = zbar_image_create();
    ~Scanner() {
        zbar_image_destroy(image);
        zbar_image_scanner_destroy(scanner);
    }
    Scanner() = default;
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;
};

// The page as the reader takes it: grey, one byte a dot, white around it so
// that a symbol at its edge keeps its quiet zone.
struct Grey {
    int width = 0, height = 0;
    std::vector<unsigned char> dots;
};

constexpr int border = 16;

// The part of the page that holds its ink, with `pad` dots of its white
// around it where the page has them; the whole page when it is blank.
labelpage::DotRect inkedPart(const labelpage::PageBitmap& page, int pad) {
    int x0 = page.width(), y0 = page.height(), x1 = 0, y1 = 0;
    for (int y = 0; y < page.height(); ++y) {
        const uint8_t* bits = page.row(y);
        for (int byte = 0; byte < page.bytesPerLine(); ++byte) {
            if (bits[byte] == 0) continue;
            y0 = std::min(y0, y);
            y1 = y + 1;
            x0 = std::min(x0, byte * 8);
            x1 = std::max(x1, std::min(page.width(), byte * 8 + 8));
        }
    }
    if (x0 >= x1) return {0, 0, page.width(), page.height()};
    return {std::max(0, x0 - pad), std::max(0, y0 - pad), std::min(page.width(), x1 + pad),
            std::min(page.height(), y1 + pad)};
}

// The page read whole is its inked part with the white of four modules of
// the largest QR Code around it (what lies further out is white alike and
// only costs the reader time).
constexpr int whitePad = 4 * 32;

// A part of the page, white added around it.

Grey partOfPage(const labelpage::PageBitmap& page, const labelpage::DotRect& part) {
    Grey grey{part.x1 - part.x0 + 2 * border, part.y1 - part.y0 + 2 * border, {}};
    grey.dots.assign(static_cast<size_t>(grey.width) * grey.height, 255);
    for (int y = part.y0; y < part.y1; ++y) {
        const uint8_t* bits = page.row(y);
        unsigned char* line = grey.dots.data() + static_cast<size_t>(y - part.y0 + border) * grey.width + border;
        for (int byte = part.x0 / 8; byte < page.bytesPerLine(); ++byte) {
            if (bits[byte] == 0) continue;
            for (int x = std::max(part.x0, byte * 8); x < std::min(part.x1, byte * 8 + 8); ++x)
                if (page.black(x, y)) line[x - part.x0] = 0;
        }
    }
    return grey;
}

// `count` rows of the page spread evenly over it (or columns, set as rows),
// one under the other with white at both ends: the lines a reader would
// scan across the page at that spacing.
Grey sampledLines(const labelpage::PageBitmap& page, int count, bool columns) {
    const int length = columns ? page.height() : page.width();
    const int across = columns ? page.width() : page.height();
    const int lines = std::min(count, across);
    Grey grey{length + 2 * border, lines, {}};
    grey.dots.assign(static_cast<size_t>(grey.width) * grey.height, 255);
    for (int k = 0; k < lines; ++k) {
        const int at = static_cast<int>((2LL * k + 1) * across / (2LL * lines));
        unsigned char* line = grey.dots.data() + static_cast<size_t>(k) * grey.width + border;
        for (int i = 0; i < length; ++i)
            if (columns ? page.black(at, i) : page.black(i, at)) line[i] = 0;
    }
    return grey;
}

// What the reader finds in the page's symbology alone, along every row
// and, unless `rowsOnly`, every column of the image.
struct Reading {
    int found = 0;
    bool own = false;  // the code, in its symbology
    std::string read;
};

Reading readPage(Grey& grey, std::string_view code, symbology::Symbology symbology, bool rowsOnly) {
    Reading reading;
    Scanner s;
    zbar_image_scanner_set_config(s.scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(s.scanner, zbarType(symbology), ZBAR_CFG_ENABLE, 1);
    if (symbology == symbology::Symbology::upca)  // read as UPC-A, not as an EAN-13 with a leading 0
        zbar_image_scanner_set_config(s.scanner, ZBAR_EAN13, ZBAR_CFG_ENABLE, 1);
    if (rowsOnly) zbar_image_scanner_set_config(s.scanner, ZBAR_NONE, ZBAR_CFG_X_DENSITY, 0);
    zbar_image_set_format(s.image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(s.image, static_cast<unsigned>(grey.width), static_cast<unsigned>(grey.height));
    zbar_image_set_data(s.image, grey.dots.data(), grey.dots.size(), nullptr);
    zbar_scan_image(s.scanner, s.image);
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(s.image); symbol; symbol = zbar_symbol_next(symbol)) {
        ++reading.found;
        const std::string data(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
        const bool sameType = zbar_symbol_get_type(symbol) == zbarType(symbology);
        if (!reading.read.empty()) reading.read += ", ";
        reading.read += std::string(zbar_get_symbol_name(zbar_symbol_get_type(symbol))) + " " + quotedForMessage(data);
        if (sameType && data == code) reading.own = true;
    }
    zbar_image_set_data(s.image, nullptr, 0, nullptr);
    return reading;
}

// A drawn page's bars run the whole bar height alike, so a linear symbol
// reads along a few rows across it (or columns, turned) as along all of
// them: with these, at least three cross bars that take an eighth of the
// page.
constexpr int quickLines = 24;

}  // namespace

PageCheck checkLabelPage(const labelpage::PageBitmap& page, std::string_view code, symbology::Symbology symbology,
                         const std::optional<labelpage::DotRect>& symbolArea) {
    PageCheck check;
    const std::string title(symbology::symbologyTitle(symbology));
    // A linear symbol is read along a few rows, then a few columns, first, a
    // QR Code in its own area (every row and column of it, a small part of
    // the page); a page that reads so as its code alone is taken, and any
    // other is read whole, along every row and column, whose reading is the
    // verdict.
    Reading reading;
    if (symbology != symbology::Symbology::qr) {
        for (const bool columns : {false, true}) {
            Grey lines = sampledLines(page, quickLines, columns);
            reading = readPage(lines, code, symbology, true);
            if (reading.own && reading.found == 1) break;
        }
    } else if (symbolArea && symbolArea->x0 < symbolArea->x1 && symbolArea->y0 < symbolArea->y1) {
        Grey area = partOfPage(page, *symbolArea);
        reading = readPage(area, code, symbology, false);
    }
    if (!(reading.own && reading.found == 1)) {
        Grey whole = partOfPage(page, inkedPart(page, whitePad));
        reading = readPage(whole, code, symbology, false);
    }
    check.read = reading.read;
    check.readsBack = reading.own && reading.found == 1;
    if (reading.found == 0)
        check.refusal = "the " + title + " symbol of " + quotedForMessage(code) + " does not read back from its page";
    else if (!check.readsBack)
        check.refusal = "the page of " + title + " " + quotedForMessage(code) + " reads as " + check.read;
    return check;
}

}  // namespace tav::labelpages
