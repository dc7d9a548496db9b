#include "tools/preview/paper.h"

#include <algorithm>

namespace tav::preview {

int firstPin(std::uint16_t pins) {
    for (int pin = 1; pin <= kHeadPins; ++pin) {
        if (pins & pinBit(pin)) return pin;
    }
    return kHeadPins;
}

int lastPin(std::uint16_t pins) {
    for (int pin = kHeadPins; pin >= 1; --pin) {
        if (pins & pinBit(pin)) return pin;
    }
    return 1;
}

void Paper::strike(std::int64_t x, std::int64_t y, std::int16_t pitch, std::uint16_t pins, StrikeKind kind) {
    if (pins == 0) return;
    if (!runs_.empty()) {
        DotRun& last = runs_.back();
        if (last.y == y && last.pins == pins && last.kind == kind && last.pitch == pitch &&
            last.x + static_cast<std::int64_t>(last.count) * pitch == x && last.count < INT32_MAX) {
            ++last.count;
            return;
        }
    }
    runs_.push_back(DotRun{x, y, 1, pitch, pins, kind});
}

std::vector<Dot> Paper::dots() const {
    std::vector<Dot> out;
    for (const DotRun& run : runs_) {
        for (std::int32_t i = 0; i < run.count; ++i) {
            for (int pin = 1; pin <= kHeadPins; ++pin) {
                if (run.pins & pinBit(pin)) {
                    out.push_back(
                        {run.x + i * static_cast<std::int64_t>(run.pitch), run.y + (pin - 1) * kPinPitchUnits});
                }
            }
        }
    }
    return out;
}

std::int64_t Paper::rightmostDotX() const {
    std::int64_t right = 0;
    for (const DotRun& run : runs_) {
        right = std::max(right, run.x + (run.count - 1) * static_cast<std::int64_t>(run.pitch));
    }
    return right;
}

}  // namespace tav::preview
