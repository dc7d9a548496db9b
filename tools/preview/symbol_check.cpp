#include "tools/preview/symbol_check.h"

#include <zbar.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "tools/preview/page_render.h"
#include "tools/preview/preview_error.h"

namespace tav::preview {
using namespace zbar;  // zbar.h declares its C API in this namespace for C++
namespace {

// Code 39 asks for a quiet zone of at least ten narrow elements or 1/4 inch.
constexpr double kQuietZone = 0.3;
constexpr double kVerticalMargin = 0.05;

struct Block {
    std::int64_t left, right;  // dot centres, units
    std::int64_t firstLine, lastLine;
    std::uint16_t firstPins, lastPins;
};

std::int64_t topDot(std::int64_t line, std::uint16_t pins) { return line + (firstPin(pins) - 1) * kPinPitchUnits; }
std::int64_t bottomDot(std::int64_t line, std::uint16_t pins) { return line + (lastPin(pins) - 1) * kPinPitchUnits; }

// Strips whose dots touch those of an earlier strip, sharing columns with
// it, make one symbol.  The head only moves down, so a block whose last dots
// lie out of reach of one strip is out of reach of every later strip.
std::vector<Block> graphicsBlocks(const Paper& paper) {
    std::vector<Block> done;
    std::vector<Block> open;
    for (const GraphicsStrip& strip : paper.strips()) {
        const std::int64_t firstDot = topDot(strip.y, strip.pins);
        auto far = std::stable_partition(open.begin(), open.end(), [&](const Block& block) {
            return firstDot - bottomDot(block.lastLine, block.lastPins) <= kPinPitchUnits;
        });
        done.insert(done.end(), far, open.end());
        open.erase(far, open.end());
        auto joined = std::find_if(open.begin(), open.end(), [&](const Block& block) {
            return strip.firstX <= block.right && strip.lastX >= block.left;
        });
        if (joined == open.end()) {
            open.push_back({strip.firstX, strip.lastX, strip.y, strip.y, strip.pins, strip.pins});
            continue;
        }
        joined->left = std::min(joined->left, strip.firstX);
        joined->right = std::max(joined->right, strip.lastX);
        if (strip.y == joined->firstLine) joined->firstPins |= strip.pins;
        if (strip.y == joined->lastLine) {
            joined->lastPins |= strip.pins;
        } else {
            joined->lastLine = strip.y;
            joined->lastPins = strip.pins;
        }
    }
    done.insert(done.end(), open.begin(), open.end());
    std::stable_sort(done.begin(), done.end(), [](const Block& a, const Block& b) {
        return a.firstLine != b.firstLine ? a.firstLine < b.firstLine : a.left < b.left;
    });
    return done;
}

using ScannerPtr = std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)>;
using ImagePtr = std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)>;

}  // namespace

std::vector<std::string> decodeCode39(const unsigned char* pixels, int width, int height) {
    ScannerPtr scanner(zbar_image_scanner_create(), &zbar_image_scanner_destroy);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_CODE39, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_CODE39, ZBAR_CFG_MIN_LEN, 1);
    ImagePtr image(zbar_image_create(), &zbar_image_destroy);
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    zbar_image_set_data(image.get(), pixels, static_cast<unsigned long>(width) * height, nullptr);
    if (zbar_scan_image(scanner.get(), image.get()) < 0) {
        throw PreviewError("the bar code decoder failed on a page image");
    }
    std::vector<std::pair<int, std::string>> found;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image.get()); symbol != nullptr;
         symbol = zbar_symbol_next(symbol)) {
        int left = width;
        for (unsigned i = 0; i < zbar_symbol_get_loc_size(symbol); ++i) {
            left = std::min(left, zbar_symbol_get_loc_x(symbol, i));
        }
        found.emplace_back(left, std::string(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol)));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> data;
    for (auto& entry : found) data.push_back(std::move(entry.second));
    return data;
}

std::vector<SymbolReading> readSymbols(const Paper& paper, const SheetSettings& sheet, double dpi) {
    const std::vector<PageSpan> pages = paginate(paper, sheet);
    const double radius = sheet.dotDiameter * kUnitsPerInch / 2;
    std::vector<SymbolReading> readings;
    std::size_t pageIndex = 0;
    for (const Block& block : graphicsBlocks(paper)) {
        const double top = static_cast<double>(topDot(block.firstLine, block.firstPins)) - radius;
        const double bottom = static_cast<double>(bottomDot(block.lastLine, block.lastPins)) + radius;
        while (pageIndex + 1 < pages.size() && top >= pages[pageIndex].inkTo) ++pageIndex;
        const PageSpan& page = pages[pageIndex];

        const double originX = sheet.deskMargin + sheet.leftMargin;
        const double originY = sheet.deskMargin + sheet.topMargin - page.originY / kUnitsPerInch;
        const double left = originX + (static_cast<double>(block.left) - radius) / kUnitsPerInch;
        const double right = originX + (static_cast<double>(block.right) + radius) / kUnitsPerInch;
        Region region{left - kQuietZone, originY + top / kUnitsPerInch - kVerticalMargin, right - left + 2 * kQuietZone,
                      (bottom - top) / kUnitsPerInch + 2 * kVerticalMargin};
        const GreyImage image = rasterizeRegion(paper, sheet, page, region, dpi);
        const bool pastEdge = right > sheet.deskMargin + sheet.paperWidth;
        const std::vector<std::string> found = decodeCode39(image.pixels.data(), image.width, image.height);
        if (found.empty()) readings.push_back({pageIndex + 1, false, {}, pastEdge});
        for (const std::string& data : found) readings.push_back({pageIndex + 1, true, data, pastEdge});
    }
    return readings;
}

}  // namespace tav::preview
