#include "tools/print/label_file_pages.h"

#include <zlib.h>

#include <cmath>
#include <stdexcept>

namespace tav::print {

namespace {

void bigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

void chunk(std::string& out, const char* type, const std::string& data) {
    bigEndian(out, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    bigEndian(out, static_cast<uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string deflated(const std::string& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("cannot compress a page");
    packed.resize(size);
    return packed;
}

std::string rowBytes(const labelpage::PageBitmap& page, bool withFilterBytes, bool inverted) {
    std::string out(static_cast<size_t>(page.height()) * (page.bytesPerLine() + (withFilterBytes ? 1 : 0)), '\0');
    char* at = out.data();
    for (int y = 0; y < page.height(); ++y) {
        if (withFilterBytes) *at++ = '\0';
        const uint8_t* row = page.row(y);
        for (int i = 0; i < page.bytesPerLine(); ++i) *at++ = static_cast<char>(inverted ? ~row[i] : row[i]);
    }
    return out;
}

}  // namespace

// Grey of one bit: 0 is black, so the page's bits are inverted.
std::string pngOfPage(const labelpage::PageBitmap& page, int dotsPerInch) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    bigEndian(header, static_cast<uint32_t>(page.width()));
    bigEndian(header, static_cast<uint32_t>(page.height()));
    header += std::string("\x01\x00\x00\x00\x00", 5);
    chunk(out, "IHDR", header);
    std::string density;
    const auto perMetre = static_cast<uint32_t>(std::lround(dotsPerInch / 0.0254));
    bigEndian(density, perMetre);
    bigEndian(density, perMetre);
    density += '\x01';
    chunk(out, "pHYs", density);
    chunk(out, "IDAT", deflated(rowBytes(page, true, true)));
    chunk(out, "IEND", "");
    return out;
}

size_t pdfImageOfPage(pdf::PdfObjects& pdf, const labelpage::PageBitmap& page) {
    const size_t image = pdf.beginObject();
    pdf.stream(image,
               "/Type /XObject /Subtype /Image /Width " + std::to_string(page.width()) + " /Height " +
                   std::to_string(page.height()) + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] ",
               rowBytes(page, false, false));
    return image;
}

void pdfPageOfImage(pdf::PdfObjects& pdf, size_t image, double widthPoints, double heightPoints) {
    std::string content = "q ";
    pdf::numbers(content, {widthPoints, 0, 0, heightPoints, 0, 0});
    content += "cm /Im Do Q\n";
    pdf.page(widthPoints, heightPoints, content, "/XObject << /Im " + pdf::ref(image) + " >>");
}

}  // namespace tav::print
