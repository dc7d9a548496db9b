// The paper as the print head leaves it: every fired pin is a round dot whose
// centre lies on an exact grid of 1/1080 inch, the least unit that holds both
// the 1/120-inch graphics columns and the 1/216-inch line spacing steps.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "tools/preview/draft_font.h"

namespace tav::preview {

inline constexpr std::int64_t kUnitsPerInch = 1080;
inline constexpr std::int64_t kGraphicsColumnUnits = 9;  // 1/120 inch: ESC * 1 columns
inline constexpr std::int64_t kSpacingStepUnits = 5;     // 1/216 inch: ESC 3 n steps
inline constexpr std::int64_t kPinPitchUnits = 15;       // 1/72 inch between pins
inline constexpr std::int64_t kTextDotUnits = 18;        // 1/60 inch: draft-font columns
inline constexpr std::int64_t kTextCellUnits = 108;      // 1/10 inch: one character
inline constexpr std::int64_t kSixthInchUnits = 180;     // ESC 2 and power-on line spacing
inline constexpr int kHeadPins = 9;

// Pins are a 9-bit mask, bit 8 = pin 1 (top) ... bit 0 = pin 9.
constexpr std::uint16_t pinBit(int pin) { return static_cast<std::uint16_t>(0x100 >> (pin - 1)); }

enum class StrikeKind : std::uint8_t { graphics, text };

// Graphics: `count` equal columns of fired pins, the first at (x, y), the
// next ones `pitch` units further right.  Text: one draft-font character
// `code` whose cell starts at (x, y); `pins` are all the pins its glyph
// fires.  (x, y) is the centre of pin 1's dot in the first column.
struct DotRun {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int32_t count = 1;
    std::int16_t pitch = 0;
    std::uint16_t pins = 0;
    StrikeKind kind = StrikeKind::graphics;
    std::uint8_t code = 0;
    bool operator==(const DotRun&) const = default;
};

// One bit-image command that fired at least one pin: its column span and line.
struct GraphicsStrip {
    std::int64_t firstX = 0;  // centre of the first column holding a dot
    std::int64_t lastX = 0;   // centre of the last column holding a dot
    std::int64_t y = 0;       // head line (pin 1)
    std::uint16_t pins = 0;   // every pin fired anywhere in the strip
    bool operator==(const GraphicsStrip&) const = default;
};

struct Dot {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const Dot&) const = default;
};

// What has been printed and not yet taken away, in the order it was
// printed.  The head only moves down, so runs and strips are ordered by y.
// A reader of a whole stream keeps everything; the page pipeline takes the
// front away once its pages are written.
class Paper {
public:
    // `count` equal columns from x on.
    void strikeColumns(std::int64_t x, std::int64_t y, std::uint16_t pins, std::int32_t count) {
        if (pins == 0 || count == 0) return;
        if (!runs_.empty()) {
            DotRun& last = runs_.back();
            if (last.y == y && last.pins == pins && last.kind == StrikeKind::graphics &&
                last.x + static_cast<std::int64_t>(last.count) * kGraphicsColumnUnits == x &&
                last.count <= INT32_MAX - count) {
                last.count += count;
                return;
            }
        }
        runs_.push_back(DotRun{x, y, count, kGraphicsColumnUnits, pins, StrikeKind::graphics, 0});
    }
    void strikeCharacter(std::int64_t x, std::int64_t y, std::uint8_t code);
    void addStrip(const GraphicsStrip& strip) { strips_.push_back(strip); }
    void setFedTo(std::int64_t y) { fedTo_ = y; }

    const std::deque<DotRun>& runs() const { return runs_; }
    const std::deque<GraphicsStrip>& strips() const { return strips_; }
    std::int64_t fedTo() const { return fedTo_; }  // head line after the last line feed
    bool blank() const { return runs_.empty(); }

    // Takes away the first `runs` runs and `strips` strips.
    void dropFront(std::size_t runs, std::size_t strips);

    // Every dot centre, run by run, column by column, top pin first.
    std::vector<Dot> dots() const;
    std::int64_t rightmostDotX() const;  // 0 when blank

private:
    std::deque<DotRun> runs_;
    std::deque<GraphicsStrip> strips_;
    std::int64_t fedTo_ = 0;
};

// The topmost and the bottommost pin (1 to 9) fired in a mask (pins != 0).
constexpr int firstPin(std::uint16_t pins) { return pins == 0 ? kHeadPins : kHeadPins - (31 - __builtin_clz(pins)); }
constexpr int lastPin(std::uint16_t pins) { return pins == 0 ? 1 : kHeadPins - __builtin_ctz(pins); }

// The centre of the rightmost dot of a run.
std::int64_t rightmostDotX(const DotRun& run);

// Calls dot(x, y) for the centre of every dot of a run, column by column,
// top pin first.
template <class DotFn>
void forEachDot(const DotRun& run, DotFn&& dot) {
    auto column = [&](std::int64_t x, std::uint16_t pins) {
        for (int pin = 1; pin <= kHeadPins; ++pin) {
            if (pins & pinBit(pin)) dot(x, run.y + (pin - 1) * kPinPitchUnits);
        }
    };
    if (run.kind == StrikeKind::text) {
        for (int c = 0; c < kGlyphColumns; ++c) column(run.x + c * kTextDotUnits, glyphColumnPins(run.code, c));
        return;
    }
    for (std::int32_t i = 0; i < run.count; ++i) column(run.x + i * static_cast<std::int64_t>(run.pitch), run.pins);
}

}  // namespace tav::preview
