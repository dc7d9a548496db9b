// The one file that calls the bar-code reader (<zbar.h>).
#include "subsystems/label_pages/label_page_check.h"

#include <zbar.h>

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
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.black(x, y)) grey[static_cast<size_t>(y + border) * width + x + border] = 0;
    Scanner s;
    zbar_image_scanner_set_config(s.scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(s.scanner, zbarType(symbology), ZBAR_CFG_ENABLE, 1);
    if (symbology == symbology::Symbology::upca)  // read as UPC-A, not as an EAN-13 with a leading 0
        zbar_image_scanner_set_config(s.scanner, ZBAR_EAN13, ZBAR_CFG_ENABLE, 1);
    zbar_image_set_format(s.image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(s.image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    zbar_image_set_data(s.image, grey.data(), grey.size(), nullptr);
    zbar_scan_image(s.scanner, s.image);
    int found = 0;
    bool own = false;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(s.image); symbol; symbol = zbar_symbol_next(symbol)) {
        ++found;
        const std::string data(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
        const bool sameType = zbar_symbol_get_type(symbol) == zbarType(symbology);
        if (!check.read.empty()) check.read += ", ";
        check.read += std::string(zbar_get_symbol_name(zbar_symbol_get_type(symbol))) + " " + quotedForMessage(data);
        if (sameType && data == code) own = true;
    }
    zbar_image_set_data(s.image, nullptr, 0, nullptr);
    check.readsBack = own && found == 1;
    if (found == 0)
        check.refusal = "the " + title + " symbol of " + quotedForMessage(code) + " does not read back from its page";
    else if (!check.readsBack)
        check.refusal = "the page of " + title + " " + quotedForMessage(code) + " reads as " + check.read;
    return check;
}

}  // namespace tav::labelpages
