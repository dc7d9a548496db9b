#include "tools/preview/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "tools/preview/preview_error.h"

namespace tav::preview {
namespace {

constexpr size_t imageDataChunk = 1 << 18;
constexpr int repeatSliceRows = 4096;  // at most 2 MiB of codes at the widest

void bigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

PngFile::PngFile(OutputFile& file, int width, int height, double dpi)
    : file_(file), width_(width), height_(height), deflater_(width) {
    file_.write(std::string_view("\x89PNG\r\n\x1a\n", 8));
    std::string header;
    bigEndian(header, static_cast<uint32_t>(width));
    bigEndian(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, deflate, no interlace
    chunk("IHDR", header);
    std::string physical;
    const auto perMetre = static_cast<uint32_t>(std::lround(dpi / 0.0254));
    bigEndian(physical, perMetre);
    bigEndian(physical, perMetre);
    physical += '\x01';  // the unit is the metre
    chunk("pHYs", physical);
}

void PngFile::chunk(const char* type, const std::string& data) {
    std::string bytes;
    bigEndian(bytes, static_cast<uint32_t>(data.size()));
    bytes += type;
    bytes += data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()) + 4, static_cast<uInt>(bytes.size() - 4));
    bigEndian(bytes, static_cast<uint32_t>(crc));
    file_.write(bytes);
}

void PngFile::flushImageData(bool all) {
    std::string& data = deflater_.output();
    if (data.size() < imageDataChunk && !(all && !data.empty())) return;
    chunk("IDAT", data);
    data.clear();
}

void PngFile::rows(const uint8_t* pixels, int count) {
    for (int r = 0; r < count; ++r) deflater_.row(pixels + static_cast<ptrdiff_t>(r) * width_);
    rowsWritten_ += count;
    flushImageData(false);
}

void PngFile::repeatRow(int times) {
    // A long run of blank rows is coded a slice at a time, so the codes made
    // and not yet written stay small whatever the height of the page.
    rowsWritten_ += times;
    for (int slice; times > 0; times -= slice) {
        slice = std::min(times, repeatSliceRows);
        deflater_.repeatRow(static_cast<size_t>(slice));
        flushImageData(false);
    }
}

void PngFile::finish() {
    if (rowsWritten_ != height_) throw PreviewError("internal error: a PNG image lacks rows");
    deflater_.finish();
    flushImageData(true);
    chunk("IEND", "");
}

}  // namespace tav::preview
