/*
 * Gathers bit-image strips into symbols and hands each symbol out once. The list holds the symbols
 * not yet done with, and open_ keeps iterators to those that may still grow, so a strip either
 * widens one of these or starts a new entry. Once the last strip is in, finish() closes the rest.
 */
#include "tools/preview/symbol_tracker.h"

#include <algorithm>

namespace tav::preview {

// The head only moves down, so a symbol whose last dots lie out of reach of
// one strip is out of reach of every later strip.
void SymbolTracker::addStrip(const GraphicsStrip& strip) {
    // Must precede the search, or a strip further down in the same columns would join a symbol it
    // does not touch.
    headAt(strip.y + (firstPin(strip.pins) - 1) * pinPitchUnits);
    auto joined = std::find_if(open_.begin(), open_.end(), [&](const auto& entry) {
        return strip.firstX <= entry->box.right && strip.lastX >= entry->box.left;
    });
    if (joined == open_.end()) {
        const SymbolBox box{strip.firstX, strip.lastX, strip.y, strip.y, strip.pins, strip.pins};
        auto at = symbols_.end();
        while (at != symbols_.begin()) {
            const SymbolBox& before = std::prev(at)->box;
            if (before.firstLine < box.firstLine || (before.firstLine == box.firstLine && before.left <= box.left)) {
                break;
            }
            --at;
        }
        open_.push_back(symbols_.insert(at, Entry{box}));
        return;
    }
    SymbolBox& box = (*joined)->box;
    box.left = std::min(box.left, strip.firstX);
    box.right = std::max(box.right, strip.lastX);
    if (strip.y == box.firstLine) box.firstPins |= strip.pins;
    if (strip.y == box.lastLine) {
        box.lastPins |= strip.pins;
    } else {
        box.lastLine = strip.y;
        box.lastPins = strip.pins;
    }
}

void SymbolTracker::headAt(int64_t line) {
    // A gap of exactly pinPitchUnits still touches; one unit more closes the symbol.
    std::erase_if(open_, [&](const auto& entry) {
        if (line - entry->box.bottomDot() <= pinPitchUnits) return false;
        entry->open = false;
        return true;
    });
}

void SymbolTracker::finish() {
    for (auto& entry : open_) entry->open = false;
    open_.clear();
}

bool SymbolTracker::undecidedAbove(double inkTo) const {
    return std::any_of(open_.begin(), open_.end(), [&](const auto& entry) {
        return !entry->taken && top(entry->box) < inkTo && bottom(entry->box) <= inkTo;
    });
}

// An entry taken while open stays in the list: open_ still points at it, and later strips must
// widen it, not start a second symbol.
std::vector<SymbolBox> SymbolTracker::takeBeginningAbove(double inkTo) {
    std::vector<SymbolBox> taken;
    for (Entry& entry : symbols_) {
        if (entry.taken || top(entry.box) >= inkTo) continue;
        if (entry.open && bottom(entry.box) <= inkTo) continue;
        entry.taken = true;
        taken.push_back(entry.box);
    }
    while (!symbols_.empty() && symbols_.front().taken && !symbols_.front().open) symbols_.pop_front();
    return taken;
}

}  // namespace tav::preview
