// ZPL's graphic field. In compressed hex every row is the hex digits of its
// bytes, a run of one digit written as a count letter and the digit (G..Y
// for 1..19, g..z for 20..400 in twenties, the two added); a row ending in
// zeros ends with ',', one ending in F with '!', and a row like the one above
// is ':'.
#include "subsystems/label_languages/zpl_label.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace tav::labellang {
namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";
// The longest run one pair of count letters says: z (400) and Y (19).
constexpr int longestRun = 419;

void appendRun(std::string& out, char digit, int count) {
    while (count > 0) {
        const int run = std::min(count, longestRun);
        count -= run;
        if (run == 1) {
            out += digit;
            continue;
        }
        if (run >= 20) out += static_cast<char>('g' + run / 20 - 1);
        if (run % 20 != 0) out += static_cast<char>('G' + run % 20 - 1);
        out += digit;
    }
}

void appendRow(std::string& out, const uint8_t* bytes, int bytesPerRow) {
    std::string digits;
    digits.reserve(static_cast<size_t>(bytesPerRow) * 2);
    for (int i = 0; i < bytesPerRow; ++i) {
        digits += hexDigits[bytes[i] >> 4];
        digits += hexDigits[bytes[i] & 0x0f];
    }
    if (digits.empty()) return;
    // The run at the end of the row becomes a fill when it is of 0 or F.
    size_t end = digits.size();
    const char last = digits.back();
    char fill = 0;
    if (last == '0' || last == 'F') {
        while (end > 0 && digits[end - 1] == last) --end;
        fill = last == '0' ? ',' : '!';
    }
    size_t i = 0;
    while (i < end) {
        size_t j = i;
        while (j < end && digits[j] == digits[i]) ++j;
        appendRun(out, digits[i], static_cast<int>(j - i));
        i = j;
    }
    if (fill != 0) out += fill;
}

std::string base64(const std::vector<uint8_t>& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        const uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 |
                               (left > 1 ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                               (left > 2 ? static_cast<uint32_t>(bytes[i + 2]) : 0);
        out += alphabet[group >> 18 & 63];
        out += alphabet[group >> 12 & 63];
        out += left > 1 ? alphabet[group >> 6 & 63] : '=';
        out += left > 2 ? alphabet[group & 63] : '=';
    }
    return out;
}

}  // namespace

std::string zplCompressedHex(const labelpage::PageBitmap& page) {
    std::string out;
    const int bytesPerRow = page.bytesPerLine();
    for (int y = 0; y < page.height(); ++y) {
        if (y > 0 && std::memcmp(page.row(y), page.row(y - 1), static_cast<size_t>(bytesPerRow)) == 0) {
            out += ':';
            continue;
        }
        appendRow(out, page.row(y), bytesPerRow);
    }
    return out;
}

uint16_t zplFieldCrc(std::string_view encoded) {
    uint16_t crc = 0;
    for (const char c : encoded) {
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>(crc << 1 ^ 0x1021) : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

std::string zplZ64(const labelpage::PageBitmap& page) {
    const size_t total = static_cast<size_t>(page.bytesPerLine()) * static_cast<size_t>(page.height());
    std::vector<uint8_t> rows(total);
    for (int y = 0; y < page.height(); ++y) {
        std::copy_n(page.row(y), page.bytesPerLine(), rows.begin() + static_cast<ptrdiff_t>(y) * page.bytesPerLine());
    }
    uLongf size = compressBound(static_cast<uLong>(total));
    std::vector<uint8_t> deflated(size);
    if (compress2(deflated.data(), &size, rows.data(), static_cast<uLong>(total), Z_BEST_COMPRESSION) != Z_OK) {
        // Only a lack of memory fails here: the buffer has the bound's size.
        throw std::bad_alloc();
    }
    deflated.resize(size);
    const std::string text = base64(deflated);
    char crc[5];
    const uint16_t value = zplFieldCrc(text);
    for (int i = 0; i < 4; ++i) crc[i] = hexDigits[value >> (12 - 4 * i) & 0x0f];
    crc[4] = 0;
    return ":Z64:" + text + ":" + crc;
}

std::string zplLabel(const labelpage::PageBitmap& page, ZplGraphicEncoding encoding) {
    const std::string total = std::to_string(page.bytesPerLine() * page.height());
    std::string out = "^XA\n^PW" + std::to_string(page.width()) + "\n^LL" + std::to_string(page.height()) + "\n";
    out += "^FO0,0^GFA," + total + "," + total + "," + std::to_string(page.bytesPerLine()) + ",";
    out += encoding == ZplGraphicEncoding::z64 ? zplZ64(page) : zplCompressedHex(page);
    out += "^FS\n^PQ1\n^XZ\n";
    return out;
}

}  // namespace tav::labellang
