#include "tools/preview/ink_shapes.h"

#include <algorithm>

namespace tav::preview {
namespace {

constexpr double kSlack = 1e-6;  // units: a dot of 1/72 inch touches its neighbour pin

}  // namespace

BarShaper::BarShaper(double diameterUnits)
    : columnsTouch_(kGraphicsColumnUnits <= diameterUnits + kSlack),
      pinsTouch_(kPinPitchUnits <= diameterUnits + kSlack),
      reach_(diameterUnits + kSlack) {}

void BarShaper::add(const DotRun& run) {
    const std::int64_t pitch = run.pitch;
    const std::int32_t groups = columnsTouch_ ? 1 : run.count;
    const std::int64_t width = columnsTouch_ ? (run.count - 1) * pitch : 0;
    for (std::int32_t g = 0; g < groups; ++g) {
        const std::int64_t x0 = run.x + g * pitch;
        for (int pin = 1; pin <= kHeadPins; ++pin) {
            if (!(run.pins & pinBit(pin))) continue;
            int last = pin;
            while (pinsTouch_ && last < kHeadPins && (run.pins & pinBit(last + 1))) ++last;
            addSegment(x0, x0 + width, run.y + (pin - 1) * kPinPitchUnits, run.y + (last - 1) * kPinPitchUnits);
            pin = last;
        }
    }
}

// A segment continues the last shape of the same columns when their dots
// touch: the strips of a bar code overlap, so a bar becomes one shape.
void BarShaper::addSegment(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1) {
    auto [at, fresh] = lastOfColumns_.try_emplace(Key{x0, x1}, shapes_.size());
    if (!fresh) {
        InkShape& shape = shapes_[at->second];
        if (static_cast<double>(y0 - shape.y1) <= reach_) {
            shape.y1 = std::max(shape.y1, y1);
            return;
        }
        at->second = shapes_.size();
    }
    shapes_.push_back({x0, y0, x1, y1});
}

void addTextDots(std::vector<InkShape>& out, const DotRun& run) {
    forEachDot(run, [&](std::int64_t x, std::int64_t y) { out.push_back({x, y, x, y}); });
}

}  // namespace tav::preview
