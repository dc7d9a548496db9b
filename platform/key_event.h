#pragma once
#include <cstdint>

namespace tav {

// One keystroke as the PC keyboard reports it: an ordinary character, or a
// zero byte followed by a scan code.
struct KeyEvent {
    enum class Kind : uint8_t { none, character, extended };
    Kind kind = Kind::none;
    uint8_t code = 0;

    static constexpr KeyEvent none() { return {}; }
    static constexpr KeyEvent character(uint8_t c) { return {Kind::character, c}; }
    static constexpr KeyEvent extended(uint8_t scan) { return {Kind::extended, scan}; }
    bool isNone() const { return kind == Kind::none; }
    bool isCharacter(uint8_t c) const { return kind == Kind::character && code == c; }
    bool isExtended(uint8_t s) const { return kind == Kind::extended && code == s; }
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The character codes of the control keys.
namespace key {
inline constexpr uint8_t backspace = 8, tab = 9, enter = 13, escape = 27;
}

// The scan codes of the extended keys.
namespace scan {
inline constexpr uint8_t altD = 32, f1 = 59, f10 = 68, home = 71, up = 72, pageUp = 73, left = 75, right = 77, end = 79,
                         down = 80, pageDown = 81, insert = 82, del = 83;
}

}  // namespace tav
