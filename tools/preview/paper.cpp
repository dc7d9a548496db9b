#include "tools/preview/paper.h"

#include <algorithm>

namespace tav::preview {

std::int64_t rightmostDotX(const DotRun& run) {
    if (run.kind == StrikeKind::text) {
        for (int c = kGlyphColumns - 1; c > 0; --c) {
            if (glyphColumnPins(run.code, c) != 0) return run.x + c * kTextDotUnits;
        }
        return run.x;
    }
    return run.x + (run.count - 1) * static_cast<std::int64_t>(run.pitch);
}

void Paper::strikeCharacter(std::int64_t x, std::int64_t y, std::uint8_t code) {
    const std::uint16_t pins = glyphPins(code);
    if (pins != 0) runs_.push_back(DotRun{x, y, 1, kTextCellUnits, pins, StrikeKind::text, code});
}

void Paper::dropFront(std::size_t runs, std::size_t strips) {
    runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(std::min(runs, runs_.size())));
    strips_.erase(strips_.begin(), strips_.begin() + static_cast<std::ptrdiff_t>(std::min(strips, strips_.size())));
}

std::vector<Dot> Paper::dots() const {
    std::vector<Dot> out;
    for (const DotRun& run : runs_) {
        forEachDot(run, [&](std::int64_t x, std::int64_t y) { out.push_back({x, y}); });
    }
    return out;
}

std::int64_t Paper::rightmostDotX() const {
    std::int64_t right = 0;
    for (const DotRun& run : runs_) right = std::max(right, tav::preview::rightmostDotX(run));
    return right;
}

}  // namespace tav::preview
