#pragma once
// Reading a captured printer stream the way a 9-pin ESC/P printer does.
//
// Understood: ESC 3 n (line spacing n/216 inch), ESC 2 (1/6 inch),
// ESC * 1 nL nH and its column bytes (120-dpi bit image, bit 7 = top pin),
// CR, LF, and the printable code page 437 characters 32-126 and 128-255 in
// the draft font.  Anything else raises a StreamError naming its offset.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/preview/paper.h"

namespace tav::preview {

// Takes the stream in pieces of any size and prints onto `paper` as the
// bytes arrive; a command may be split between pieces.
class StreamParser {
public:
    explicit StreamParser(Paper& paper) : paper_(paper) {}

    void feed(std::span<const uint8_t> bytes);
    // The stream has ended: raises StreamError if it ends inside a command.
    void finish();

    int64_t headLine() const { return y_; }      // the line the head prints on next
    uint64_t offset() const { return offset_; }  // bytes read so far

private:
    enum class State : uint8_t { ground, escape, spacing, density, countLow, countHigh, columns };

    void ground(uint8_t b);
    void escape(uint8_t code);
    void startColumns();

    Paper& paper_;
    State state_ = State::ground;
    uint64_t offset_ = 0;
    uint64_t commandStart_ = 0;
    size_t columnsAnnounced_ = 0;
    size_t columnsLeft_ = 0;
    GraphicsStrip strip_;
    int64_t x_ = 0;
    int64_t y_ = 0;
    int64_t spacing_ = sixthInchUnits;
};

// The whole stream at once.
Paper parseStream(std::span<const uint8_t> bytes);

}  // namespace tav::preview
