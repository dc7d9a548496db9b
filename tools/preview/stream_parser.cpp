/*
 * Turns printer bytes into strikes on a Paper by means of a state machine. feed() hands each byte
 * to the step for the current state, except image columns, which it takes in bulk; ground() and
 * escape() pick the next state. Position, spacing and pending counts live in members, so a command
 * cut off by the end of one piece resumes in the next. finish() has to follow the last feed(), as
 * it alone notices an incomplete command.
 */
#include "tools/preview/stream_parser.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "tools/preview/preview_error.h"

namespace tav::preview {
namespace {

constexpr uint8_t esc = 27;
constexpr uint8_t cr = 13;
constexpr uint8_t lf = 10;

std::string byteName(uint8_t b) {
    char text[32];
    if (b > 32 && b < 127) {
        std::snprintf(text, sizeof text, "'%c' (%u)", b, b);
    } else {
        std::snprintf(text, sizeof text, "%u", b);
    }
    return text;
}

}  // namespace

void StreamParser::feed(std::span<const uint8_t> bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        if (state_ == State::columns) {
            // The bulk of a label stream: column bytes, taken a run of equal bytes at a time.
            const size_t take = std::min(columnsLeft_, bytes.size() - i);
            for (const size_t end = i + take; i < end;) {
                const uint8_t b = bytes[i];
                size_t same = i + 1;
                while (same < end && bytes[same] == b) ++same;
                const auto count = static_cast<int32_t>(same - i);
                // Bit 7 moves to bit 8, so 0x80 becomes 0x100 and bit 0 stays clear.
                const uint16_t pins = static_cast<uint16_t>(b << 1);
                if (pins != 0) {
                    // No pins yet means this is the first inked run, so blank columns at either
                    // end stay outside the strip: for 0, 0, 255, 255, 0 from x 0, firstX is 2
                    // column steps, lastX 3, and x_ ends at 5.
                    if (strip_.pins == 0) strip_.firstX = x_;
                    strip_.lastX = x_ + (count - 1) * graphicsColumnUnits;
                    strip_.pins |= pins;
                    paper_.strikeColumns(x_, y_, pins, count);
                }
                x_ += count * graphicsColumnUnits;
                i = same;
            }
            // The continue below skips the per-byte count at the end of the loop, so the whole
            // take is counted here.
            offset_ += take;
            columnsLeft_ -= take;
            if (columnsLeft_ == 0) {
                if (strip_.pins != 0) paper_.addStrip(strip_);
                state_ = State::ground;
            }
            continue;
        }
        const uint8_t b = bytes[i++];
        switch (state_) {
        case State::ground: ground(b); break;
        case State::escape: escape(b); break;
        case State::spacing:
            spacing_ = b * spacingStepUnits;
            state_ = State::ground;
            break;
        case State::density:
            if (b != 1) {
                throw StreamError(commandStart_, "ESC * with density " + std::to_string(b) +
                                                     " is not supported (only 1, 120 dots per inch)");
            }
            state_ = State::countLow;
            break;
        case State::countLow:
            columnsAnnounced_ = b;
            state_ = State::countHigh;
            break;
        case State::countHigh:
            // Low byte first: 44 then 1 announce 44 + 256 = 300 columns.
            columnsAnnounced_ += 256u * b;
            startColumns();
            break;
        case State::columns: break;  // handled above
        }
        // Counted only after the handler has run, so that offset_ is still the position of this
        // byte when ground() stores or reports it.
        ++offset_;
    }
}

void StreamParser::ground(uint8_t b) {
    if (b == esc) {
        commandStart_ = offset_;
        state_ = State::escape;
    } else if (b == cr) {
        x_ = 0;
    } else if (b == lf) {
        // x_ is left alone: without a CR, printing goes on at the same column one line down.
        y_ += spacing_;
        paper_.setFedTo(y_);
    } else if (b >= 32 && b != 127) {
        paper_.strikeCharacter(x_, y_, b);
        x_ += textCellUnits;
    } else {
        throw StreamError(offset_, "control byte " + byteName(b) + " is not a command this printer stream uses");
    }
}

void StreamParser::escape(uint8_t code) {
    switch (code) {
    case '3': state_ = State::spacing; return;
    case '2':
        spacing_ = sixthInchUnits;
        state_ = State::ground;
        return;
    case '*': state_ = State::density; return;
    default: throw StreamError(commandStart_, "unknown printer command ESC " + byteName(code));
    }
}

void StreamParser::startColumns() {
    columnsLeft_ = columnsAnnounced_;
    strip_ = GraphicsStrip{0, 0, y_, 0};
    state_ = State::columns;
    // With no columns to come the command is already complete; left in the columns state, a stream
    // ending here would make finish() throw.
    if (columnsLeft_ == 0) state_ = State::ground;
}

void StreamParser::finish() {
    const char* command = nullptr;
    switch (state_) {
    case State::ground: return;
    case State::escape: command = "ESC"; break;
    case State::spacing: command = "ESC 3 n"; break;
    case State::density: command = "ESC * m nL nH"; break;
    case State::countLow:
    case State::countHigh: command = "ESC * 1 nL nH"; break;
    case State::columns:
        throw StreamError(commandStart_, "the stream ends inside ESC * 1: " + std::to_string(columnsAnnounced_) +
                                             " column bytes announced, " +
                                             std::to_string(columnsAnnounced_ - columnsLeft_) + " present");
    }
    throw StreamError(commandStart_, std::string("the stream ends inside the command ") + command);
}

Paper parseStream(std::span<const uint8_t> bytes) {
    Paper paper;
    StreamParser parser(paper);
    parser.feed(bytes);
    parser.finish();
    return paper;
}

}  // namespace tav::preview
