// ZPL labels from a page: the rows in compressed hex (counts, fills,
// repeated rows) and in Z64 (zlib in base64 with its CRC), in one format.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "subsystems/label_languages/zpl_label.h"

namespace tav::labellang {
namespace {

using labelpage::DotRect;
using labelpage::PageBitmap;

// A page whose rows hold the given bytes (all rows as long).
PageBitmap pageOf(int width, const std::vector<std::vector<uint8_t>>& rows) {
    // The page has to start white, as only dark dots are filled in. Each row needs a byte for
    // every eight dots begun, since the index is not checked; bits past the width are ignored.
    PageBitmap page(width, static_cast<int>(rows.size()));
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            // The leftmost dot is the highest bit: x = 9 is byte 1, mask 0x40.
            if ((rows[static_cast<size_t>(y)][static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) != 0) {
                // Right and bottom are exclusive, so this rectangle is a single dot.
                page.fill({x, y, x + 1, y + 1});
            }
        }
    }
    return page;
}

std::vector<uint8_t> repeated(uint8_t byte, size_t count) { return std::vector<uint8_t>(count, byte); }

TEST(ZplCompressedHex, RunsFillsAndRepeatedRows) {
    struct Case {
        const char* what;
        int width;
        std::vector<std::vector<uint8_t>> rows;
        std::string expected;
    };
    // G to Y count 1 to 19, and g to z count 20 to 400 in twenties; the letters add up. 46 is h
    // (40) and L (6). 250 bytes are 500 digits: z and Y take 419, then j (80) and G (1) the other
    // 81.
    const std::vector<Case> cases = {
        {"a white row is one comma, the same row again a colon", 16, {{0, 0}, {0, 0}}, ",:"},
        {"a black row is one !", 16, {{0xff, 0xff}}, "!"},
        {"no colon for a row unlike the one above", 16, {{0xff, 0xff}, {0, 0}, {0xff, 0xff}}, "!,!"},
        {"digits, a count letter for a run, the trailing zeros a fill", 24, {{0xf0, 0x0f, 0x00}}, "FH0F,"},
        {"a trailing run of F is the fill !", 16, {{0xf0, 0x0f}}, "FH0!"},
        {"the padding dots of a short last byte are white", 12, {{0xff, 0xf0}}, "IF,"},
        {"exactly 20 of a digit is g", 80, {repeated(0xaa, 10)}, "gA"},
        {"46: a twenty letter and a unit letter", 184, {repeated(0xaa, 23)}, "hLA"},
        {"runs beyond 419 go on with a new count", 2000, {repeated(0xaa, 250)}, "zYAjGA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zplCompressedHex(pageOf(c.width, c.rows)), c.expected);
    }
}

TEST(ZplLabel, OneFormatSizedToThePage) {
    PageBitmap page(16, 3);
    page.fill(DotRect{0, 1, 16, 2});
    // Three rows of two bytes make the total of 6. The third row is white like the first but gets
    // a comma, as a colon repeats only the row directly above.
    EXPECT_EQ(zplLabel(page), "^XA\n^PW16\n^LL3\n^FO0,0^GFA,6,6,2,,!,^FS\n^PQ1\n^XZ\n");
    const std::string z64 = zplLabel(page, ZplGraphicEncoding::z64);
    // The sizes stay those of the uncompressed rows. Only the start and the end are compared,
    // because the deflated text between them is zlib's to choose. Searching backwards from
    // position 0 matches nothing but a prefix.
    EXPECT_EQ(z64.rfind("^XA\n^PW16\n^LL3\n^FO0,0^GFA,6,6,2,:Z64:", 0), 0u) << z64;
    EXPECT_NE(z64.find("^FS\n^PQ1\n^XZ\n"), std::string::npos) << z64;
}

TEST(ZplFieldCrc, IsCrc16WithTheCcittPolynomialFromZero) {
    // The check value of this CRC (poly 0x1021, init 0, not reflected).
    EXPECT_EQ(zplFieldCrc("123456789"), 0x31c3);
    EXPECT_EQ(zplFieldCrc(""), 0);
}

std::vector<uint8_t> fromBase64(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=') break;
        const size_t value = alphabet.find(c);
        // Recorded without leaving the function: gtest's fatal assertions need a function that
        // returns void.
        if (value == std::string::npos) ADD_FAILURE() << "not base64: " << c;
        bits = bits << 6 | static_cast<uint32_t>(value);
        count += 6;
        // At most 12 bits are pending, so four characters give three bytes. Older bits pushed out
        // at the top of the word have already been written.
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return out;
}

TEST(ZplZ64, DeflatedRowsInBase64WithTheirCrc) {
    // 203 is no multiple of eight: a row takes 26 bytes, the last with three dots in use, and the
    // second rectangle reaches into it.
    PageBitmap page(203, 40);
    page.fill({10, 5, 60, 35});
    page.fill({100, 0, 203, 40});
    const std::string field = zplZ64(page);
    ASSERT_EQ(field.rfind(":Z64:", 0), 0u);
    // Base64 has no colon, so the last one starts the CRC: a colon and four hex digits.
    const size_t crcColon = field.rfind(':');
    ASSERT_EQ(field.size() - crcColon, 5u) << field;
    const std::string text = field.substr(5, crcColon - 5);
    // The CRC covers the base64 text, not the deflated bytes behind it.
    EXPECT_EQ(std::stoul(field.substr(crcColon + 1), nullptr, 16), zplFieldCrc(text));

    const std::vector<uint8_t> deflated = fromBase64(text);
    // One byte more than the rows need, so that a stream one byte too long still inflates and is
    // caught by the size check below.
    std::vector<uint8_t> rows(static_cast<size_t>(page.bytesPerLine() * page.height()) + 1);
    // Goes in as the room available and comes back as the number of bytes written.
    uLongf size = rows.size();
    ASSERT_EQ(uncompress(rows.data(), &size, deflated.data(), deflated.size()), Z_OK);
    ASSERT_EQ(size, rows.size() - 1);
    for (int y = 0; y < page.height(); ++y) {
        for (int i = 0; i < page.bytesPerLine(); ++i) {
            ASSERT_EQ(rows[static_cast<size_t>(y * page.bytesPerLine() + i)], page.row(y)[i]) << y << "," << i;
        }
    }
}

}  // namespace
}  // namespace tav::labellang
