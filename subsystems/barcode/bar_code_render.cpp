/*
 * Turns a bar pattern into printer graphics by building one strip and sending it once per bar
 * line.
 */
#include "subsystems/barcode/bar_code_render.h"

#include "platform/devices.h"

namespace tav {

// rowColumns must equal measureBarCode for the same pattern and geometry: the printer takes that
// many bytes as dots, so a larger count would swallow the CR LF.
std::vector<uint8_t> barCodeStrip(std::string_view barPattern, const BarCodeGeometry& geometry, uint16_t rowColumns) {
    std::vector<uint8_t> strip;
    strip.reserve(static_cast<size_t>(rowColumns) + 7);
    // The count goes low byte first: 300 columns are sent as 44, 1.
    strip.insert(strip.end(), {esc::escape, esc::bitImage, 1, static_cast<uint8_t>(rowColumns % 256),
                               static_cast<uint8_t>(rowColumns / 256)});
    for (size_t i = 0; i < barPattern.size(); ++i) {
        const bool bar = i % 2 == 0;  // the first position of every strip is a bar
        int width = barPattern[i] == '1' ? geometry.wideDots : geometry.narrowDots;
        if (!bar) width += geometry.spaceExtraDots;
        strip.insert(strip.end(), static_cast<size_t>(width), bar ? esc::solidColumn : esc::blankColumn);
    }
    strip.insert(strip.end(), {13, 10});
    return strip;
}

void renderBarCode(PrinterBytes& printer, std::string_view barPattern, const BarCodeGeometry& geometry,
                   uint16_t rowColumns) {
    // The spacing is not set back here, so it still applies to whatever is printed after the
    // strips.
    printer.send({esc::escape, esc::lineSpacing, 22});
    const std::vector<uint8_t> strip = barCodeStrip(barPattern, geometry, rowColumns);
    for (int line = 0; line < geometry.barLines; ++line) printer.send(strip);
}

}  // namespace tav
