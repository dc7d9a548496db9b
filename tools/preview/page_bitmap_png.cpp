/*
 * Encodes a one-bit page as a complete PNG in one string. pngOfPage appends the signature and then
 * the chunks in file order; pngRows supplies the inverted scanlines, deflated packs them in a
 * single call, and chunk frames each payload with its length and checksum.
 */
#include "tools/preview/page_bitmap_png.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>

#include "tools/preview/preview_error.h"

namespace tav::preview {

namespace {

void bigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

// The CRC covers the type and the data but not the length, hence the joined body; type must hold
// four characters.
void chunk(std::string& out, const char* type, const std::string& data) {
    bigEndian(out, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    bigEndian(out, static_cast<uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string deflated(const std::string& bytes) {
    // This is the worst case, so the output always fits; compress2 then sets size to the bytes
    // really used.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK)
        throw PreviewError("cannot compress a page");
    packed.resize(size);
    return packed;
}

// Each row behind its filter byte (none), its bits inverted: in a grey
// image of one bit 0 is black.
std::string pngRows(const labelpage::PageBitmap& page) {
    std::string out(static_cast<size_t>(page.height()) * (page.bytesPerLine() + 1), '\0');
    char* at = out.data();
    for (int y = 0; y < page.height(); ++y) {
        *at++ = '\0';
        const uint8_t* row = page.row(y);
        for (int i = 0; i < page.bytesPerLine(); ++i) *at++ = static_cast<char>(~row[i]);
    }
    return out;
}

}  // namespace

std::string pngOfPage(const labelpage::PageBitmap& page, int dotsPerInch) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    bigEndian(header, static_cast<uint32_t>(page.width()));
    bigEndian(header, static_cast<uint32_t>(page.height()));
    // The explicit length keeps the zero bytes, at which a C string would end: bit depth 1, grey,
    // deflate, standard filters, no interlace.
    header += std::string("\x01\x00\x00\x00\x00", 5);
    chunk(out, "IHDR", header);
    std::string density;
    // The chunk counts pixels per metre: 300 dots per inch become 11811.
    const auto perMetre = static_cast<uint32_t>(std::lround(dotsPerInch / 0.0254));
    bigEndian(density, perMetre);
    bigEndian(density, perMetre);
    density += '\x01';
    chunk(out, "pHYs", density);
    chunk(out, "IDAT", deflated(pngRows(page)));
    chunk(out, "IEND", "");
    return out;
}

}  // namespace tav::preview
