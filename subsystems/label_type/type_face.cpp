// The one file that calls FreeType: it sets glyphs 1-bit from a face read
// from memory.
#include "subsystems/label_type/type_face.h"

#include <ft2build.h>

#include <freetype/freetype.h>
#include <algorithm>
#include <cmath>

namespace tav::labeltype {

// Keeps FreeType's types out of the header. It owns the library and the one face, and remembers
// the size in force, which all measuring and drawing on this face shares.
struct TypeFace::Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The size set last: setting a size runs the font's hinting program
    // again, so a size already set is not set anew.
    FT_F26Dot6 size = -1;
    FT_UInt dotsPerInch = 0;
    ~Library() {
        // The face goes first, because closing the library also frees the faces opened from it.
        // Either may be null after a failed start.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

constexpr char32_t replacement = 0xfffd;

int dotsOf26Dot6(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

}  // namespace

std::vector<char32_t> codePointsOf(std::string_view utf8) {
    std::vector<char32_t> out;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's top bits tell how many bytes follow; -1 marks a byte that cannot begin a
        // sequence.
        int extra = lead < 0x80             ? 0
                    : (lead & 0xe0) == 0xc0 ? 1
                    : (lead & 0xf0) == 0xe0 ? 2
                    : (lead & 0xf8) == 0xf0 ? 3
                                            : -1;
        // The lead's payload bits start the value and each following byte adds six: C3 A9 gives 3,
        // then 3 * 64 + 0x29 = 0xE9.
        char32_t cp = extra == 0 ? lead : extra == 1 ? lead & 0x1f : extra == 2 ? lead & 0x0f : lead & 0x07;
        // The last byte of the sequence must lie inside the text, which also keeps the loop below
        // from reading past its end.
        bool good = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
        for (int k = 1; good && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xc0) != 0x80) good = false;
            cp = (cp << 6) | (next & 0x3f);
        }
        if (good && extra > 0) {
            // The least value each length may hold: C0 80 decodes to 0, below 0x80, and is turned
            // down as overlong. Surrogates and values past 0x10FFFF fail as well.
            const char32_t least[] = {0, 0x80, 0x800, 0x10000};
            if (cp < least[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) good = false;
        }
        if (good) {
            out.push_back(cp);
            i += static_cast<size_t>(extra) + 1;
        } else {
            out.push_back(replacement);
            // Only one byte is passed over, so a good character right after a broken one is still
            // found.
            ++i;
        }
    }
    return out;
}

std::string_view firstCodePoints(std::string_view utf8, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < utf8.size(); ++n) {
        // Steps over one byte and the continuation bytes after it, so a cut never splits a
        // well-formed character. A count past the end gives the whole text.
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xc0) == 0x80) ++i;
    }
    return utf8.substr(0, i);
}

TypeFace::TypeFace(std::span<const uint8_t> fontBytes) : library_(std::make_unique<Library>()) {
    if (FT_Init_FreeType(&library_->library) != 0) {
        problem_ = "FreeType could not start";
        return;
    }
    if (FT_New_Memory_Face(library_->library, fontBytes.data(), static_cast<FT_Long>(fontBytes.size()), 0,
                           &library_->face) != 0) {
        // Leaves nothing for the destructor to close.
        library_->face = nullptr;
        problem_ = "the font file is not a font FreeType reads";
        return;
    }
    // Such a face stays open, but loaded() is false and the measuring methods return 0.
    if (!FT_IS_SCALABLE(library_->face)) problem_ = "the font is not scalable";
}

TypeFace::~TypeFace() = default;

// Reads the face without a check, so callers test loaded() first.
void TypeFace::setSize(double points, int dotsPerInch) const {
    // Points in 64ths: 7.5 becomes 480, so half-point steps are exact.
    const auto size = static_cast<FT_F26Dot6>(std::lround(points * 64));
    const auto dpi = static_cast<FT_UInt>(dotsPerInch);
    if (size == library_->size && dpi == library_->dotsPerInch) return;
    if (FT_Set_Char_Size(library_->face, 0, size, dpi, dpi) == 0) {
        library_->size = size;
        library_->dotsPerInch = dpi;
    } else {
        // The size in force is now unknown; -1 makes the next call set it again.
        library_->size = -1;
    }
}

int TypeFace::lineHeight(double points, int dotsPerInch) const {
    if (!loaded()) return 0;
    setSize(points, dotsPerInch);
    const FT_Size_Metrics& m = library_->face->size->metrics;
    // The descender is negative below the baseline, so subtracting it adds its depth. Each part is
    // rounded by itself, just as render does, and the two heights agree.
    return dotsOf26Dot6(m.ascender) - dotsOf26Dot6(m.descender);
}

int TypeFace::ascent(double points, int dotsPerInch) const {
    if (!loaded()) return 0;
    setSize(points, dotsPerInch);
    return dotsOf26Dot6(library_->face->size->metrics.ascender);
}

int TypeFace::digitHeight(double points, int dotsPerInch) const {
    if (!loaded()) return 0;
    setSize(points, dotsPerInch);
    if (FT_Load_Char(library_->face, '0', FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return 0;
    return dotsOf26Dot6(library_->face->glyph->metrics.height);
}

int TypeFace::widthOf(std::string_view utf8, double points, int dotsPerInch) const {
    if (!loaded()) return 0;
    setSize(points, dotsPerInch);
    int width = 0;
    for (char32_t cp : codePointsOf(utf8)) {
        // Loaded with the same 1-bit hinting as render, so the advances match what is drawn. A
        // glyph that fails to load adds no width.
        if (FT_Load_Char(library_->face, cp, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) continue;
        width += dotsOf26Dot6(library_->face->glyph->advance.x);
    }
    return width;
}

TextImage TypeFace::render(std::string_view utf8, double points, int dotsPerInch) const {
    TextImage image;
    if (!loaded()) return image;
    // widthOf also sets the size, so it has to run before the metrics are read below.
    image.width = widthOf(utf8, points, dotsPerInch);
    const FT_Size_Metrics& m = library_->face->size->metrics;
    image.baseline = dotsOf26Dot6(m.ascender);
    image.height = image.baseline - dotsOf26Dot6(m.descender);
    image.black.assign(static_cast<size_t>(image.width) * image.height, 0);
    int pen = 0;
    for (char32_t cp : codePointsOf(utf8)) {
        if (FT_Load_Char(library_->face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) continue;
        const FT_GlyphSlot glyph = library_->face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // bitmap_top counts upward from the baseline: with a baseline of 15 and a top of 11,
            // the glyph's first row lands on row 4.
            const int y = image.baseline - glyph->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= image.height) continue;
            const unsigned char* bits = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const int x = pen + glyph->bitmap_left + static_cast<int>(col);
                // Ink that leans out of the line's box, as with a negative left bearing, is
                // clipped rather than written outside the image.
                if (x < 0 || x >= image.width) continue;
                // A 1-bit bitmap packs eight dots a byte, leftmost in the top bit: column 10 is
                // mask 0x20 of byte 1. Otherwise a byte is one dot, black from 128 up.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (bits[col >> 3] & (0x80 >> (col & 7))) != 0
                                                            : bits[col] >= 128)
                    image.black[static_cast<size_t>(y) * image.width + x] = 1;
            }
        }
        pen += dotsOf26Dot6(glyph->advance.x);
    }
    return image;
}

}  // namespace tav::labeltype
