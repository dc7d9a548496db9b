/*
 * Writes 1-bit pages as PWG raster into a byte vector that the caller owns. The document is built
 * by appending: the sync word comes first, once, then one appendPwgPage call for each page. That
 * call adds a zeroed header, fills in its fields by offset, then walks the bitmap from the top,
 * merging equal neighbouring rows before appendRow packs them. No state is kept between calls, so
 * totalPages has to come from the caller.
 */
#include "platform/label_page/pwg_raster.h"

#include <algorithm>
#include <cstring>

namespace tav::labelpage {

namespace {

// Field offsets in the page header.
constexpr size_t mediaColorAt = 64;
constexpr size_t resolutionAt = 276;
constexpr size_t copiesAt = 340;
constexpr size_t pageSizeAt = 352;
constexpr size_t widthAt = 372;
constexpr size_t heightAt = 376;
constexpr size_t bitsPerColorAt = 384;
constexpr size_t bitsPerPixelAt = 388;
constexpr size_t bytesPerLineAt = 392;
constexpr size_t colorSpaceAt = 400;
constexpr size_t colorsAt = 420;
constexpr size_t totalPagesAt = 452;
constexpr size_t crossFeedTransformAt = 456;
constexpr size_t feedTransformAt = 460;
constexpr size_t pageSizeNameAt = 1732;
constexpr size_t nameBytes = 64;
constexpr uint32_t colorSpaceBlack = 3;
constexpr int longestRun = 128;
constexpr int mostRowRepeats = 256;

// Shifting puts the high byte first whatever the host's byte order: 300 becomes 00 00 01 2C.
void put32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

void putName(uint8_t* at, const std::string& name) {
    // At most 63 bytes are copied into a field already zeroed, so a closing zero byte remains and
    // longer names are cut.
    std::memcpy(at, name.data(), std::min(name.size(), nameBytes - 1));
}

// The packed bytes of one row: 0-127 = the next byte n + 1 times, 129-255 =
// 257 - n literal bytes follow (2 to 128).
void appendRow(std::vector<uint8_t>& out, const uint8_t* row, int length) {
    int i = 0;
    while (i < length) {
        int same = 1;
        while (i + same < length && same < longestRun && row[i + same] == row[i]) ++same;
        if (same > 1) {
            out.push_back(static_cast<uint8_t>(same - 1));
            out.push_back(row[i]);
            i += same;
            continue;
        }
        int literal = 1;
        // A literal stretch stops before a byte that equals its successor, leaving the pair to the
        // next run: A B C C gives 255 A B, then 1 C.
        while (i + literal < length && literal < longestRun &&
               !(i + literal + 1 < length && row[i + literal] == row[i + literal + 1])) {
            ++literal;
        }
        // A single byte is a run of one (0); 129-255 say 128-2 literal bytes.
        out.push_back(literal == 1 ? 0 : static_cast<uint8_t>(257 - literal));
        out.insert(out.end(), row + i, row + i + literal);
        i += literal;
    }
}

}  // namespace

std::vector<uint8_t> pwgSyncWord() { return {'R', 'a', 'S', '2'}; }

void appendPwgPage(std::vector<uint8_t>& out, const PageBitmap& page, const PwgPageInfo& info) {
    const size_t start = out.size();
    out.resize(start + pwgHeaderBytes, 0);
    // This pointer holds only until the vector grows again, so the header is finished before the
    // first row is appended.
    uint8_t* header = out.data() + start;
    putName(header + mediaColorAt, "");
    put32(header + resolutionAt, static_cast<uint32_t>(info.resolution.x));
    put32(header + resolutionAt + 4, static_cast<uint32_t>(info.resolution.y));
    put32(header + copiesAt, 1);
    // The page size in points, 72 to the inch.
    put32(header + pageSizeAt, static_cast<uint32_t>((page.width() * 72 + info.resolution.x / 2) / info.resolution.x));
    // Adding half the resolution rounds to the nearest point: 203 dots at 203 dpi give (14616 +
    // 101) / 203 = 72. Neither resolution may be zero.
    put32(header + pageSizeAt + 4,
          static_cast<uint32_t>((page.height() * 72 + info.resolution.y / 2) / info.resolution.y));
    put32(header + widthAt, static_cast<uint32_t>(page.width()));
    put32(header + heightAt, static_cast<uint32_t>(page.height()));
    put32(header + bitsPerColorAt, 1);
    put32(header + bitsPerPixelAt, 1);
    put32(header + bytesPerLineAt, static_cast<uint32_t>(page.bytesPerLine()));
    put32(header + colorSpaceAt, colorSpaceBlack);
    put32(header + colorsAt, 1);
    put32(header + totalPagesAt, info.totalPages);
    put32(header + crossFeedTransformAt, 1);
    put32(header + feedTransformAt, 1);
    putName(header + pageSizeNameAt, info.mediaName);

    const int length = page.bytesPerLine();
    for (int y = 0; y < page.height();) {
        int repeats = 1;
        // The cap keeps repeats - 1 within one byte: 600 equal rows go out with counts 255, 255
        // and 87.
        while (y + repeats < page.height() && repeats < mostRowRepeats &&
               std::memcmp(page.row(y), page.row(y + repeats), static_cast<size_t>(length)) == 0) {
            ++repeats;
        }
        out.push_back(static_cast<uint8_t>(repeats - 1));
        appendRow(out, page.row(y), length);
        y += repeats;
    }
}

}  // namespace tav::labelpage
