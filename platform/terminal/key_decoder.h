#pragma once
// Turns the bytes a terminal sends into the keystrokes of the PC keyboard.
// Pure: no terminal, no clock; time is passed in, so that a table of byte
// strings and times can check it.
//
// What it understands: UTF-8 characters (as their code page 437 code, others
// dropped); CSI and SS3 sequences of the xterm, VT220, rxvt, Linux console,
// screen and tmux families (arrows, Home, End, PgUp, PgDn, Ins, Del, F1 to
// F12, with Shift, Ctrl or Alt); Escape followed at once by a character, or a
// byte with the meta bit, as Alt+character; a lone Escape once
// escapeTimeoutMs have passed without a following byte; Backspace 127 or 8
// as 8; CR or LF as 13. Ctrl+C makes no key: it is reported as an interrupt.
//
// A line end is one Enter whether it is CR, LF, CR LF or LF CR: a CR and an
// LF that are next to each other in the byte stream, with no other byte
// between them, are a single Enter however long apart they were read
// (scanners and pastes end lines with two bytes, and a busy program may read
// the second one much later). Two of the same kind are two Enters.
//
// Every key carries the time of the read that completed it (a lone Escape:
// the time its byte was read), so that the keyboard can tell a burst from a
// scanner from typing.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_event.h"

namespace tav {

class KeyDecoder {
public:
    static constexpr double escapeTimeoutMs = 25.0;

    // The line-end rule on its own: true when `byte` is the second byte of
    // the Enter that `previous` began (a CR after an LF, or an LF after a CR).
    static constexpr bool pairsAsOneLineEnd(uint8_t previous, uint8_t byte) {
        return (previous == '\r' && byte == '\n') || (previous == '\n' && byte == '\r');
    }

    // Bytes read from the terminal at nowMs. A sequence left unfinished by an
    // earlier feed whose time is up is settled first.
    void feed(std::string_view bytes, double nowMs);
    // Settles an unfinished sequence whose time is up (a lone Escape becomes
    // Escape). Call it when deadlineMs() has come.
    void advance(double nowMs);
    // When advance() must run to settle what is pending; nothing if nothing is.
    std::optional<double> deadlineMs() const;

    bool keyWaiting() const { return !keys_.empty(); }
    KeyEvent take();  // the next key, None when there is none
    // When the key that take() gave last was read (its feed's nowMs).
    double takenArrivalMs() const { return takenArrivalMs_; }
    // True once Ctrl+C has been received.
    bool interruptRequested() const { return interrupted_; }
    // Forgets every key and anything pending.
    void clear();

private:
    void byte(uint8_t b);
    void groundByte(uint8_t b);
    void escapeByte(uint8_t b);
    void utf8Byte(uint8_t b);
    void lineEnd(uint8_t b);
    void settle();  // the pending sequence's time is up
    void finishCsi(uint8_t final);
    void finishSs3(uint8_t final);
    void alt(uint8_t c);
    void emit(KeyEvent key) { keys_.push_back({key, emitMs_}); }
    void startPending(uint8_t b) {
        pending_.assign(1, static_cast<char>(b));
        pendingSinceMs_ = nowMs_;
    }

    struct ReadKey {
        KeyEvent key;
        double arrivalMs;
    };
    std::deque<ReadKey> keys_;
    double emitMs_ = 0;  // the arrival time of the keys emitted now
    double takenArrivalMs_ = 0;
    std::string pending_;  // an unfinished escape sequence or UTF-8 character
    double pendingSinceMs_ = 0;
    double nowMs_ = 0;
    uint8_t lastLineEnd_ = 0;  // CR or LF when it was the last byte and began an Enter; 0 otherwise
    bool discarding_ = false;  // inside an overlong sequence: drop up to its final byte
    bool interrupted_ = false;
};

}  // namespace tav
