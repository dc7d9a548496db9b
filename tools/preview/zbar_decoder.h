#pragma once
// Reading bar-code symbols with the zbar library.  zbar brings some twenty
// libraries with it (camera, X11, D-Bus), whose loading would double the
// start-up of every run, so it is loaded only when a symbol is checked.
#include <string>
#include <vector>

namespace tav::preview {

// A symbol read: zbar's name of its symbology ("CODE-39", "EAN-13", "UPC-A",
// "EAN-8", "CODE-128", "QR-Code") and its data.
struct DecodedSymbol {
    std::string symbology;
    std::string data;
};

// What the decoder looks for: Code 39, the other bar codes (Code 128,
// EAN-13, UPC-A, EAN-8), each across upright bars, or QR Codes in the whole
// image.
enum class SymbolKinds { code39, otherBarCodes, qrCodes };

// The symbols of those kinds zbar finds in an 8-bit grey image (0 = black),
// left to right.  Raises PreviewError if the library cannot be loaded.
std::vector<DecodedSymbol> decodeSymbols(const unsigned char* pixels, int width, int height, SymbolKinds kinds);

}  // namespace tav::preview
