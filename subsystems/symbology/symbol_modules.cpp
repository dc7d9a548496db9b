// The one file that calls the encoder library (zint.h), and only its
// encoders: the modules are read from the symbol it fills in.
#include "subsystems/symbology/symbol_modules.h"

#include <zint.h>

#include <algorithm>
#include <memory>

#include "base/message_text.h"
#include "subsystems/symbology/gtin.h"

namespace tav::symbology {

namespace {

// The asterisk is absent because Code 39 keeps it as its start and stop character.
constexpr std::string_view code39Set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -.$/+%";

// Lets the unique_ptr in encodeSymbol free the library's symbol on every return path.
struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

std::string quoted(std::string_view code) { return quotedForMessage(code); }

// The parameter is unsigned so that bytes from 80h up compare as 128 to 255, not as negative
// numbers. Such a byte may be one part of a UTF-8 character, so it is described in words instead
// of being quoted.
std::string characterInWords(unsigned char c) {
    if (c < 0x20 || c == 0x7f) return "a control character";
    if (c >= 0x80) return "a character outside ASCII";
    return std::string("'") + static_cast<char>(c) + "'";
}

// Why the symbology cannot hold the code, or the empty string.
std::string refusalOf(std::string_view code, Symbology symbology) {
    const std::string title(symbologyTitle(symbology));
    if (code.empty()) return "an empty code holds no " + title + " symbol";
    switch (symbology) {
    case Symbology::code39:
        for (unsigned char c : code)
            if (code39Set.find(static_cast<char>(c)) == std::string_view::npos)
                return "Code 39 holds digits, capital letters, space and - . $ / + %; " + quoted(code) + " has " +
                       characterInWords(c);
        return {};
    case Symbology::code128:
        for (unsigned char c : code)
            if (c < 0x20 || c > 0x7e)
                return "Code 128 holds the ASCII characters from space to ~; " + quoted(code) + " has " +
                       characterInWords(c);
        return {};
    case Symbology::ean13:
    case Symbology::upca:
    case Symbology::ean8: {
        const size_t length = symbology == Symbology::ean13 ? 13 : symbology == Symbology::upca ? 12 : 8;
        // Characters are checked before the length, so "12A" is refused for its A and not for
        // being short.
        for (unsigned char c : code)
            if (c < '0' || c > '9')
                return title + " holds digits only; " + quoted(code) + " has " + characterInWords(c);
        if (code.size() != length)
            return title + " holds " + std::to_string(length) + " digits, its check digit the last; " + quoted(code) +
                   " has " + std::to_string(code.size());
        // The optional is read without a test: the checks above leave 7, 11 or 12 digits here, and
        // gtinCheckDigit returns nothing only for an empty string or a non-digit.
        const int check = *gtinCheckDigit(code.substr(0, length - 1));
        if (code.back() != '0' + check)
            return quoted(code) + " is not an " + title + " code: its check digit is " + code.back() +
                   ", the digits before it ask for " + std::to_string(check);
        return {};
    }
    // Any non-empty text passes here; one too long for a QR Code is refused by the encoder's
    // status in encodeSymbol.
    case Symbology::qr: return {};
    }
    return {};
}

int zintSymbology(Symbology symbology) {
    switch (symbology) {
    case Symbology::code39: return BARCODE_CODE39;
    // This Zint type takes a code that already ends in its check digit and tells EAN-13 from EAN-8
    // by the length, so both use it.
    case Symbology::ean13: return BARCODE_EANX_CHK;
    case Symbology::upca: return BARCODE_UPCA;
    case Symbology::ean8: return BARCODE_EANX_CHK;
    case Symbology::code128: return BARCODE_CODE128;
    case Symbology::qr: return BARCODE_QRCODE;
    }
    return BARCODE_CODE128;
}

}  // namespace

bool code39Holds(std::string_view code) { return !code.empty() && refusalOf(code, Symbology::code39).empty(); }

// Light modules at either end are dropped, so a row with dark modules gives an odd number of runs,
// dark first and dark last, and an all-light row gives none. For example, 00110100 skips two
// modules, then gives 2, 1, 1; the last two light modules reach the width and are not pushed.
std::vector<int> moduleRuns(const SymbolModules& modules, int row) {
    std::vector<int> runs;
    int x = 0;
    while (x < modules.width && !modules.darkAt(x, row)) ++x;
    while (x < modules.width) {
        const bool dark = modules.darkAt(x, row);
        int length = 0;
        while (x < modules.width && modules.darkAt(x, row) == dark) ++x, ++length;
        if (x < modules.width || dark) runs.push_back(length);
    }
    return runs;
}

EncodedSymbol encodeSymbol(std::string_view code, Symbology symbology) {
    EncodedSymbol result;
    result.refusal = refusalOf(code, symbology);
    if (!result.refusal.empty()) return result;
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        result.refusal = "no memory for the " + std::string(symbologyTitle(symbology)) + " encoder";
        return result;
    }
    symbol->symbology = zintSymbology(symbology);
    // The bytes go in as they are, without conversion from UTF-8.
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    // A QR Code says its text is UTF-8 (ECI 26) when it holds more than
    // ASCII; without it a reader guesses, and takes such bytes for another
    // character set.
    if (symbology == Symbology::qr &&
        std::any_of(code.begin(), code.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        symbol->eci = 26;
    // The length is passed because a string_view need not end in a zero byte. Zint reads a length
    // of 0 as "measure the string", but empty codes were refused above.
    const int status = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(code.data()),
                                       static_cast<int>(code.size()));
    // Statuses below ZINT_ERROR are warnings, and the symbol is still made.
    if (status >= ZINT_ERROR) {
        result.refusal = std::string(symbologyTitle(symbology)) + " cannot hold " + quoted(code) + ": " +
                         (status == ZINT_ERROR_TOO_LONG ? std::string("it is too long") : std::string(symbol->errtxt));
        return result;
    }
    SymbolModules& modules = result.modules;
    modules.symbology = symbology;
    modules.width = symbol->width;
    modules.rows = symbology == Symbology::qr ? symbol->rows : 1;
    modules.dark.resize(static_cast<size_t>(modules.width) * modules.rows);
    // Zint packs eight modules to a byte, the leftmost in the lowest bit: module 10 is bit 2 of
    // byte 1. They are unpacked to one byte each, in the row order darkAt reads.
    for (int y = 0; y < modules.rows; ++y)
        for (int x = 0; x < modules.width; ++x)
            modules.dark[static_cast<size_t>(y) * modules.width + x] = (symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1;
    result.encoded = true;
    return result;
}

}  // namespace tav::symbology
