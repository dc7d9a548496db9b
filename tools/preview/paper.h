#pragma once
// The paper as the print head leaves it: every fired pin is a round dot whose
// centre lies on an exact grid of 1/1080 inch, the least unit that holds both
// the 1/120-inch graphics columns and the 1/216-inch line spacing steps.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "tools/preview/draft_font.h"

namespace tav::preview {

inline constexpr int64_t unitsPerInch = 1080;
inline constexpr int64_t graphicsColumnUnits = 9;  // 1/120 inch: ESC * 1 columns
inline constexpr int64_t spacingStepUnits = 5;     // 1/216 inch: ESC 3 n steps
inline constexpr int64_t pinPitchUnits = 15;       // 1/72 inch between pins
inline constexpr int64_t textDotUnits = 18;        // 1/60 inch: draft-font columns
inline constexpr int64_t textCellUnits = 108;      // 1/10 inch: one character
inline constexpr int64_t sixthInchUnits = 180;     // ESC 2 and power-on line spacing
inline constexpr int headPins = 9;

// Pins are a 9-bit mask, bit 8 = pin 1 (top) ... bit 0 = pin 9.
constexpr uint16_t pinBit(int pin) { return static_cast<uint16_t>(0x100 >> (pin - 1)); }

enum class StrikeKind : uint8_t { graphics, text };

// Graphics: `count` equal columns of fired pins, the first at (x, y), the
// next ones `pitch` units further right.  Text: one draft-font character
// `code` whose cell starts at (x, y); `pins` are all the pins its glyph
// fires.  (x, y) is the centre of pin 1's dot in the first column.
struct DotRun {
    int64_t x = 0;
    int64_t y = 0;
    int32_t count = 1;
    int16_t pitch = 0;
    uint16_t pins = 0;
    StrikeKind kind = StrikeKind::graphics;
    uint8_t code = 0;
    bool operator==(const DotRun&) const = default;
};

// One bit-image command that fired at least one pin: its column span and line.
struct GraphicsStrip {
    int64_t firstX = 0;  // centre of the first column holding a dot
    int64_t lastX = 0;   // centre of the last column holding a dot
    int64_t y = 0;       // head line (pin 1)
    uint16_t pins = 0;   // every pin fired anywhere in the strip
    bool operator==(const GraphicsStrip&) const = default;
};

struct Dot {
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const Dot&) const = default;
};

// What has been printed and not yet taken away, in the order it was
// printed.  The head only moves down, so runs and strips are ordered by y.
// A reader of a whole stream keeps everything; the page pipeline takes the
// front away once its pages are written.
class Paper {
public:
    // `count` equal columns from x on.
    void strikeColumns(int64_t x, int64_t y, uint16_t pins, int32_t count) {
        if (pins == 0 || count == 0) return;
        if (!runs_.empty()) {
            DotRun& last = runs_.back();
            if (last.y == y && last.pins == pins && last.kind == StrikeKind::graphics &&
                last.x + static_cast<int64_t>(last.count) * graphicsColumnUnits == x &&
                last.count <= INT32_MAX - count) {
                last.count += count;
                return;
            }
        }
        runs_.push_back(DotRun{x, y, count, graphicsColumnUnits, pins, StrikeKind::graphics, 0});
    }
    void strikeCharacter(int64_t x, int64_t y, uint8_t code);
    void addStrip(const GraphicsStrip& strip) { strips_.push_back(strip); }
    void setFedTo(int64_t y) { fedTo_ = y; }

    const std::deque<DotRun>& runs() const { return runs_; }
    const std::deque<GraphicsStrip>& strips() const { return strips_; }
    int64_t fedTo() const { return fedTo_; }  // head line after the last line feed
    bool blank() const { return runs_.empty(); }

    // Takes away the first `runs` runs and `strips` strips.
    void dropFront(size_t runs, size_t strips);

    // Every dot centre, run by run, column by column, top pin first.
    std::vector<Dot> dots() const;
    int64_t rightmostDotX() const;  // 0 when blank

private:
    std::deque<DotRun> runs_;
    std::deque<GraphicsStrip> strips_;
    int64_t fedTo_ = 0;
};

// The topmost and the bottommost pin (1 to 9) fired in a mask (pins != 0).
constexpr int firstPin(uint16_t pins) { return pins == 0 ? headPins : headPins - (31 - __builtin_clz(pins)); }
constexpr int lastPin(uint16_t pins) { return pins == 0 ? 1 : headPins - __builtin_ctz(pins); }

// The centres of the leftmost and the rightmost dot of a run.
int64_t leftmostDotX(const DotRun& run);
int64_t rightmostDotX(const DotRun& run);

// Calls dot(x, y) for the centre of every dot of a run, column by column,
// top pin first.
template <class DotFn>
void forEachDot(const DotRun& run, DotFn&& dot) {
    auto column = [&](int64_t x, uint16_t pins) {
        for (int pin = 1; pin <= headPins; ++pin) {
            if (pins & pinBit(pin)) dot(x, run.y + (pin - 1) * pinPitchUnits);
        }
    };
    if (run.kind == StrikeKind::text) {
        for (int c = 0; c < glyphColumns; ++c) column(run.x + c * textDotUnits, glyphColumnPins(run.code, c));
        return;
    }
    for (int32_t i = 0; i < run.count; ++i) column(run.x + i * static_cast<int64_t>(run.pitch), run.pins);
}

}  // namespace tav::preview
