/*
 * Loads the zbar library at run time and uses it to read the symbols in a grey image. The first
 * successful load fills a table of function pointers that later calls share. decodeSymbols builds
 * its own scanner and image for a call, turns on the symbologies asked for, scans, and copies the
 * results out before both objects are freed. A failed load, a missing function or a failed scan
 * ends in a PreviewError.
 */
#include "tools/preview/zbar_decoder.h"

#include <dlfcn.h>
#include <zbar.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "tools/preview/preview_error.h"

namespace tav::preview {
using namespace zbar;  // zbar.h declares its C API in this namespace for C++
namespace {

constexpr const char* libraryName = "libzbar.so.0";

// The functions of the library that the decoding uses.
struct Zbar {
    // The types come from the declarations in zbar.h, so calls through the table are type-checked.
    // decltype does not evaluate its operand, so this needs no linking with zbar.
    decltype(&zbar_image_scanner_create) scannerCreate;
    decltype(&zbar_image_scanner_destroy) scannerDestroy;
    decltype(&zbar_image_scanner_set_config) scannerSetConfig;
    decltype(&zbar_scan_image) scanImage;
    decltype(&zbar_image_create) imageCreate;
    decltype(&zbar_image_destroy) imageDestroy;
    decltype(&zbar_image_set_format) imageSetFormat;
    decltype(&zbar_image_set_size) imageSetSize;
    decltype(&zbar_image_set_data) imageSetData;
    decltype(&zbar_image_first_symbol) imageFirstSymbol;
    decltype(&zbar_symbol_next) symbolNext;
    decltype(&zbar_symbol_get_loc_size) symbolLocSize;
    decltype(&zbar_symbol_get_loc_x) symbolLocX;
    decltype(&zbar_symbol_get_data) symbolData;
    decltype(&zbar_symbol_get_data_length) symbolDataLength;
    decltype(&zbar_symbol_get_type) symbolType;
    decltype(&zbar_get_symbol_name) symbolName;
};

// Fn is deduced from the field, which gives the untyped address from dlsym the field's own type.
// Throwing on a missing function keeps null entries out of the finished table.
template <class Fn>
void resolve(void* library, Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    if (fn == nullptr) throw PreviewError(std::string("--check: ") + libraryName + " lacks " + name);
}

// The static is initialised once, even with several threads calling. If the lambda throws, it
// stays uninitialised and the next call tries again.
const Zbar& zbarLibrary() {
    static const Zbar api = [] {
        // RTLD_NOW binds undefined functions here, so a broken dependency shows as a load failure
        // and not in the middle of a scan.
        void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = dlerror();
            throw PreviewError(std::string("--check needs the bar code decoder library ") + libraryName + ": " +
                               (why != nullptr ? why : "cannot be loaded"));
        }
        Zbar z{};
        resolve(library, z.scannerCreate, "zbar_image_scanner_create");
        resolve(library, z.scannerDestroy, "zbar_image_scanner_destroy");
        resolve(library, z.scannerSetConfig, "zbar_image_scanner_set_config");
        resolve(library, z.scanImage, "zbar_scan_image");
        resolve(library, z.imageCreate, "zbar_image_create");
        resolve(library, z.imageDestroy, "zbar_image_destroy");
        resolve(library, z.imageSetFormat, "zbar_image_set_format");
        resolve(library, z.imageSetSize, "zbar_image_set_size");
        resolve(library, z.imageSetData, "zbar_image_set_data");
        resolve(library, z.imageFirstSymbol, "zbar_image_first_symbol");
        resolve(library, z.symbolNext, "zbar_symbol_next");
        resolve(library, z.symbolLocSize, "zbar_symbol_get_loc_size");
        resolve(library, z.symbolLocX, "zbar_symbol_get_loc_x");
        resolve(library, z.symbolData, "zbar_symbol_get_data");
        resolve(library, z.symbolDataLength, "zbar_symbol_get_data_length");
        resolve(library, z.symbolType, "zbar_symbol_get_type");
        resolve(library, z.symbolName, "zbar_get_symbol_name");
        return z;  // the library stays loaded for the rest of the run
    }();
    return api;
}

}  // namespace

std::vector<DecodedSymbol> decodeSymbols(const unsigned char* pixels, int width, int height, SymbolKinds kinds) {
    const Zbar& z = zbarLibrary();
    std::unique_ptr<zbar_image_scanner_t, decltype(z.scannerDestroy)> scanner(z.scannerCreate(), z.scannerDestroy);
    // ZBAR_NONE addresses every symbology: all are switched off first, so that only what the
    // branches below enable is looked for.
    z.scannerSetConfig(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    if (kinds == SymbolKinds::code39) {
        z.scannerSetConfig(scanner.get(), ZBAR_CODE39, ZBAR_CFG_ENABLE, 1);
        z.scannerSetConfig(scanner.get(), ZBAR_CODE39, ZBAR_CFG_MIN_LEN, 1);
    } else if (kinds == SymbolKinds::otherBarCodes) {
        for (const zbar_symbol_type_t type : {ZBAR_CODE128, ZBAR_EAN13, ZBAR_UPCA, ZBAR_EAN8})
            z.scannerSetConfig(scanner.get(), type, ZBAR_CFG_ENABLE, 1);
    } else {
        z.scannerSetConfig(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    }
    // Bars stand upright: scan lines across them, every other pixel row; none
    // down. A QR Code is scanned both ways.
    const bool matrix = kinds == SymbolKinds::qrCodes;
    z.scannerSetConfig(scanner.get(), ZBAR_NONE, ZBAR_CFG_X_DENSITY, matrix ? 1 : 0);
    z.scannerSetConfig(scanner.get(), ZBAR_NONE, ZBAR_CFG_Y_DENSITY, matrix ? 1 : 2);
    std::unique_ptr<zbar_image_t, decltype(z.imageDestroy)> image(z.imageCreate(), z.imageDestroy);
    z.imageSetFormat(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    z.imageSetSize(image.get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    // One byte a pixel, with no padding between rows: 400 x 100 pixels are 40000 bytes. Without a
    // cleanup handler the buffer stays the caller's to free.
    z.imageSetData(image.get(), pixels, static_cast<unsigned long>(width) * height, nullptr);
    // A result of 0 is no error: no symbol was found, and the list returned is empty.
    if (z.scanImage(scanner.get(), image.get()) < 0) {
        throw PreviewError("the bar code decoder failed on a symbol image");
    }
    std::vector<std::pair<int, DecodedSymbol>> found;
    for (const zbar_symbol_t* symbol = z.imageFirstSymbol(image.get()); symbol != nullptr;
         symbol = z.symbolNext(symbol)) {
        // The left edge is the smallest x of the location points: 120, 118 and 121 give 118. A
        // symbol without points keeps the image's width as its edge.
        int left = width;
        for (unsigned i = 0; i < z.symbolLocSize(symbol); ++i) left = std::min(left, z.symbolLocX(symbol, i));
        // The explicit length keeps data with zero bytes whole. The strings must be copied now, as
        // zbar's own go with the image.
        found.emplace_back(left, DecodedSymbol{z.symbolName(z.symbolType(symbol)),
                                               std::string(z.symbolData(symbol), z.symbolDataLength(symbol))});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DecodedSymbol> data;
    for (auto& entry : found) data.push_back(std::move(entry.second));
    return data;
}

}  // namespace tav::preview
