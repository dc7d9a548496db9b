/*
 * Turns the dots of print runs into drawable shapes and bounds how many a run can need. BarShaper
 * splits a graphics run into column ranges and groups of touching pins, then looks up the last
 * shape of the same range in a hash table and lengthens it where it can. Text bypasses the shaper
 * and gives one shape per dot.
 */
#include "tools/preview/ink_shapes.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tav::preview {
namespace {

constexpr double slack = 1e-6;  // units: a dot of 1/72 inch touches its neighbour pin

}  // namespace

bool dotsTouch(int64_t distance, double diameterUnits) {
    return static_cast<double>(distance) <= diameterUnits + slack;
}

size_t mostInkShapes(const DotRun& run, double diameterUnits) {
    if (run.kind == StrikeKind::text) {
        size_t dots = 0;
        forEachDot(run, [&](int64_t, int64_t) { ++dots; });
        return dots;
    }
    size_t pinGroups = static_cast<size_t>(std::popcount(run.pins));
    // A group of touching pins counts once, at the pin whose upper neighbour is clear: pins 1, 2
    // and 4 give 2 groups, or 3 when pins stay apart. Over 5 columns that do not touch, 2 groups
    // make 10 shapes.
    if (dotsTouch(pinPitchUnits, diameterUnits)) {
        pinGroups = 0;
        for (int pin = 1; pin <= headPins; ++pin) {
            if ((run.pins & pinBit(pin)) && (pin == 1 || !(run.pins & pinBit(pin - 1)))) ++pinGroups;
        }
    }
    return dotsTouch(graphicsColumnUnits, diameterUnits) ? pinGroups : pinGroups * static_cast<size_t>(run.count);
}

BarShaper::BarShaper(double diameterUnits)
    : columnsTouch_(dotsTouch(graphicsColumnUnits, diameterUnits)),
      pinsTouch_(dotsTouch(pinPitchUnits, diameterUnits)),
      reach_(diameterUnits + slack) {}

void BarShaper::add(const DotRun& run) {
    const int64_t pitch = run.pitch;
    const int32_t groups = columnsTouch_ ? 1 : run.count;
    // Touching columns become one range from the first centre to the last: 5 columns at pitch 4
    // give a width of 16.
    const int64_t width = columnsTouch_ ? (run.count - 1) * pitch : 0;
    for (int32_t g = 0; g < groups; ++g) {
        const int64_t x0 = run.x + g * pitch;
        for (int pin = 1; pin <= headPins; ++pin) {
            if (!(run.pins & pinBit(pin))) continue;
            int last = pin;
            while (pinsTouch_ && last < headPins && (run.pins & pinBit(last + 1))) ++last;
            addSegment(x0, x0 + width, run.y + (pin - 1) * pinPitchUnits, run.y + (last - 1) * pinPitchUnits);
            pin = last;
        }
    }
}

BarShaper::Slot& BarShaper::slotFor(int64_t x0, int64_t x1) {
    // Keeps at least half the slots empty, so the probe below must end: with 64 slots, a call that
    // finds 32 used doubles the table first. Growing moves the slots, so a returned reference
    // holds only until the next call.
    if (2 * (used_ + 1) > slots_.size()) {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        used_ = 0;
        for (const Slot& slot : old) {
            if (slot.x1 >= slot.x0) slotFor(slot.x0, slot.x1) = slot;
        }
    }
    const size_t mask = slots_.size() - 1;
    size_t at = static_cast<size_t>((static_cast<uint64_t>(x0) * 0x9E3779B97F4A7C15ull) ^
                                    (static_cast<uint64_t>(x1) * 0xC2B2AE3D27D4EB4Full)) >>
                7;
    for (;; ++at) {
        Slot& slot = slots_[at & mask];
        if (slot.x1 < slot.x0) {
            slot.x0 = x0;
            slot.x1 = x1;
            // SIZE_MAX marks a range that has no shape yet.
            slot.shape = SIZE_MAX;
            ++used_;
            return slot;
        }
        if (slot.x0 == x0 && slot.x1 == x1) return slot;
    }
}

// A segment continues the last shape of the same columns when their dots
// touch: the strips of a bar code overlap, so a bar becomes one shape.
void BarShaper::addSegment(int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
    Slot& slot = slotFor(x0, x1);
    if (slot.shape != SIZE_MAX) {
        InkShape& shape = shapes_[slot.shape];
        if (static_cast<double>(y0 - shape.y1) <= reach_) {
            shape.y1 = std::max(shape.y1, y1);
            return;
        }
    }
    slot.shape = shapes_.size();
    shapes_.push_back({x0, y0, x1, y1});
}

void addTextDots(std::vector<InkShape>& out, const DotRun& run) {
    forEachDot(run, [&](int64_t x, int64_t y) { out.push_back({x, y, x, y}); });
}

}  // namespace tav::preview
