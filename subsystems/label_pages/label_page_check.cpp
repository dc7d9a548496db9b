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

// The lines read: every `rows`-th row and every `columns`-th column (0:
// none).
struct Lines {
    int rows = 1, columns = 1;
};

// What the reader finds along those lines of the page (one byte a dot,
// white around it) in the page's symbology alone.
struct Reading {
    int found = 0;
    bool own = false;  // the code, in its symbology
    std::string read;
};

Reading readPage(std::vector<unsigned char>& grey, int width, int height, std::string_view code,
                 symbology::Symbology symbology, const Lines& lines) {
    Reading reading;
    Scanner s;
    zbar_image_scanner_set_config(s.scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(s.scanner, zbarType(symbology), ZBAR_CFG_ENABLE, 1);
    if (symbology == symbology::Symbology::upca)  // read as UPC-A, not as an EAN-13 with a leading 0
        zbar_image_scanner_set_config(s.scanner, ZBAR_EAN13, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(s.scanner, ZBAR_NONE, ZBAR_CFG_X_DENSITY, lines.columns);
    zbar_image_scanner_set_config(s.scanner, ZBAR_NONE, ZBAR_CFG_Y_DENSITY, lines.rows);
    zbar_image_set_format(s.image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(s.image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    zbar_image_set_data(s.image, grey.data(), grey.size(), nullptr);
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

// The readings before the one along every line. A drawn page's bars run the
// whole bar height alike, so a linear symbol reads along every eighth row
// (or column, turned) as along all of them; a QR Code is read whole at once.
std::vector<Lines> quickReadings(symbology::Symbology symbology) {
    if (symbology == symbology::Symbology::qr) return {};
    return {{8, 0}, {0, 8}};
}

}  // namespace

PageCheck checkLabelPage(const labelpage::PageBitmap& page, std::string_view code, symbology::Symbology symbology) {
    PageCheck check;
    const std::string title(symbology::symbologyTitle(symbology));
    // Grey, one byte a dot, white around the page so that symbols at its edge
    // keep their quiet zone.
    const int border = 16;
    const int width = page.width() + 2 * border;
    const int height = page.height() + 2 * border;
    std::vector<unsigned char> grey(static_cast<size_t>(width) * height, 255);
    for (int y = 0; y < page.height(); ++y) {
        const uint8_t* bits = page.row(y);
        unsigned char* line = grey.data() + static_cast<size_t>(y + border) * width + border;
        for (int byte = 0; byte < page.bytesPerLine(); ++byte) {
            if (bits[byte] == 0) continue;
            for (int x = byte * 8; x < std::min(page.width(), byte * 8 + 8); ++x)
                if (page.black(x, y)) line[x] = 0;
        }
    }
    // Read along a few lines first; a page that reads so as its code alone
    // is taken, and any other is read along every line, whose reading is
    // the verdict.
    Reading reading;
    for (const Lines& lines : quickReadings(symbology)) {
        reading = readPage(grey, width, height, code, symbology, lines);
        if (reading.own && reading.found == 1) break;
    }
    if (!(reading.own && reading.found == 1)) reading = readPage(grey, width, height, code, symbology, Lines{});
    check.read = reading.read;
    check.readsBack = reading.own && reading.found == 1;
    if (reading.found == 0)
        check.refusal = "the " + title + " symbol of " + quotedForMessage(code) + " does not read back from its page";
    else if (!check.readsBack)
        check.refusal = "the page of " + title + " " + quotedForMessage(code) + " reads as " + check.read;
    return check;
}

}  // namespace tav::labelpages
