/*
 * Measures how far a run's dots reach sideways, records characters and removes printed matter from
 * the front of the paper.
 */
#include "tools/preview/paper.h"

#include <algorithm>
#include <cstddef>

namespace tav::preview {

int64_t leftmostDotX(const DotRun& run) {
    if (run.kind == StrikeKind::text) {
        // A glyph may leave its outer columns empty, so they are skipped. The last column needs no
        // test: it is the answer when all others are empty.
        for (int c = 0; c < glyphColumns - 1; ++c) {
            if (glyphColumnPins(run.code, c) != 0) return run.x + c * textDotUnits;
        }
        return run.x + (glyphColumns - 1) * textDotUnits;
    }
    return run.x;
}

int64_t rightmostDotX(const DotRun& run) {
    if (run.kind == StrikeKind::text) {
        for (int c = glyphColumns - 1; c > 0; --c) {
            if (glyphColumnPins(run.code, c) != 0) return run.x + c * textDotUnits;
        }
        return run.x;
    }
    // The first column is at x itself: 4 columns of pitch 9 from x = 100 end at 127.
    return run.x + (run.count - 1) * static_cast<int64_t>(run.pitch);
}

void Paper::strikeCharacter(int64_t x, int64_t y, uint8_t code) {
    const uint16_t pins = glyphPins(code);
    // A character that fires no pin leaves no run, so the paper stays blank.
    if (pins != 0) runs_.push_back(DotRun{x, y, 1, textCellUnits, pins, StrikeKind::text, code});
}

void Paper::dropFront(size_t runs, size_t strips) {
    // Counts beyond what is held are cut down to the size, so asking for too many empties the
    // deque.
    runs_.erase(runs_.begin(), runs_.begin() + static_cast<ptrdiff_t>(std::min(runs, runs_.size())));
    strips_.erase(strips_.begin(), strips_.begin() + static_cast<ptrdiff_t>(std::min(strips, strips_.size())));
}

std::vector<Dot> Paper::dots() const {
    std::vector<Dot> out;
    for (const DotRun& run : runs_) {
        forEachDot(run, [&](int64_t x, int64_t y) { out.push_back({x, y}); });
    }
    return out;
}

int64_t Paper::rightmostDotX() const {
    int64_t right = 0;
    for (const DotRun& run : runs_) right = std::max(right, tav::preview::rightmostDotX(run));
    return right;
}

}  // namespace tav::preview
