#pragma once
// Finding the bar-code symbols while the stream arrives: a symbol is a stack
// of bit-image strips whose dots touch and that share columns.
#include <cstdint>
#include <list>
#include <vector>

#include "tools/preview/paper.h"

namespace tav::preview {

struct SymbolBox {
    int64_t left = 0, right = 0;  // centres of the outer dot columns
    int64_t firstLine = 0, lastLine = 0;
    uint16_t firstPins = 0, lastPins = 0;  // pins fired on the first and the last line

    int64_t topDot() const { return firstLine + (firstPin(firstPins) - 1) * pinPitchUnits; }
    int64_t bottomDot() const { return lastLine + (lastPin(lastPins) - 1) * pinPitchUnits; }
};

class SymbolTracker {
public:
    explicit SymbolTracker(double radius) : radius_(radius) {}

    void addStrip(const GraphicsStrip& strip);
    // The head prints on `line` next: symbols out of its reach are complete.
    void headAt(int64_t line);
    void finish();

    size_t held() const { return symbols_.size(); }    // symbols not yet handed out and done with
    size_t openCount() const { return open_.size(); }  // symbols a later strip may still join

    // True while a symbol that began above `inkTo` may still grow but does
    // not yet reach below it: whether it crosses `inkTo` is not yet known.
    bool undecidedAbove(double inkTo) const;
    // The symbols, in print order, that begin above `inkTo` and are either
    // complete or already reach below it; each is handed out once.
    std::vector<SymbolBox> takeBeginningAbove(double inkTo);

private:
    struct Entry {
        SymbolBox box;
        bool open = true;
        bool taken = false;
    };
    double top(const SymbolBox& box) const { return static_cast<double>(box.topDot()) - radius_; }
    double bottom(const SymbolBox& box) const { return static_cast<double>(box.bottomDot()) + radius_; }

    double radius_;
    std::list<Entry> symbols_;                      // in print order: first line, then left edge
    std::vector<std::list<Entry>::iterator> open_;  // those a later strip may still join
};

}  // namespace tav::preview
