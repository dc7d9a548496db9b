#include "tools/preview/stream_parser.h"

#include <cstdio>
#include <string>

#include "tools/preview/draft_font.h"
#include "tools/preview/preview_error.h"

namespace tav::preview {
namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

std::string byteName(std::uint8_t b) {
    char text[32];
    if (b > 32 && b < 127) {
        std::snprintf(text, sizeof text, "'%c' (%u)", b, b);
    } else {
        std::snprintf(text, sizeof text, "%u", b);
    }
    return text;
}

class Head {
public:
    explicit Head(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    Paper run() {
        while (pos_ < bytes_.size()) {
            const std::size_t start = pos_;
            const std::uint8_t b = bytes_[pos_++];
            if (b == kEsc) {
                command(start);
            } else if (b == kCr) {
                x_ = 0;
            } else if (b == kLf) {
                y_ += spacing_;
            } else if (b >= 32 && b != 127) {
                character(b);
            } else {
                throw StreamError(start, "control byte " + byteName(b) + " is not a command this printer stream uses");
            }
        }
        paper_.setFedTo(y_);
        return std::move(paper_);
    }

private:
    std::uint8_t need(std::size_t start, const char* command) {
        if (pos_ >= bytes_.size()) {
            throw StreamError(start, std::string("the stream ends inside the command ") + command);
        }
        return bytes_[pos_++];
    }

    void command(std::size_t start) {
        const std::uint8_t code = need(start, "ESC");
        switch (code) {
        case '3': spacing_ = need(start, "ESC 3 n") * kSpacingStepUnits; return;
        case '2': spacing_ = kSixthInchUnits; return;
        case '*': bitImage(start); return;
        default: throw StreamError(start, "unknown printer command ESC " + byteName(code));
        }
    }

    void bitImage(std::size_t start) {
        const std::uint8_t mode = need(start, "ESC * m nL nH");
        if (mode != 1) {
            throw StreamError(
                start, "ESC * with density " + std::to_string(mode) + " is not supported (only 1, 120 dots per inch)");
        }
        const std::size_t low = need(start, "ESC * 1 nL nH");
        const std::size_t high = need(start, "ESC * 1 nL nH");
        const std::size_t columns = low + 256 * high;
        if (bytes_.size() - pos_ < columns) {
            throw StreamError(start, "the stream ends inside ESC * 1: " + std::to_string(columns) +
                                         " column bytes announced, " + std::to_string(bytes_.size() - pos_) +
                                         " present");
        }
        GraphicsStrip strip{0, 0, y_, 0};
        for (std::size_t i = 0; i < columns; ++i) {
            const std::uint16_t pins = static_cast<std::uint16_t>(bytes_[pos_++] << 1);
            if (pins != 0) {
                if (strip.pins == 0) strip.firstX = x_;
                strip.lastX = x_;
                strip.pins |= pins;
                paper_.strike(x_, y_, kGraphicsColumnUnits, pins, StrikeKind::graphics);
            }
            x_ += kGraphicsColumnUnits;
        }
        if (strip.pins != 0) paper_.addStrip(strip);
    }

    void character(std::uint8_t code) {
        const DraftGlyph& glyph = kDraftGlyphs[code];
        for (int column = 0; column < kGlyphColumns; ++column) {
            paper_.strike(x_ + column * kTextDotUnits, y_, kTextDotUnits, glyphColumnPins(glyph, column),
                          StrikeKind::text);
        }
        x_ += kTextCellUnits;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;
    std::int64_t spacing_ = kSixthInchUnits;
    Paper paper_;
};

}  // namespace

Paper parseStream(std::span<const std::uint8_t> bytes) { return Head(bytes).run(); }

}  // namespace tav::preview
