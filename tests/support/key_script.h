#pragma once
// The one way tests write keys: one string in which ordinary characters stand
// for themselves and names in angle brackets for the others: <Enter> <Esc>
// <Tab> <BS> <Up> <Down> <Left> <Right> <Home> <End> <Del> <Ins> <PgUp> <PgDn>
// <F1> <F10> <AltD>, and <^A> for Ctrl+A (character 1). A lone '<' is typed
// as is. "123<Enter>" is a code and Enter, as a scanner sends it.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/key_event.h"

namespace tav::test {

inline KeyEvent namedKey(std::string_view name) {
    struct Named {
        std::string_view name;
        KeyEvent key;
    };
    // clang-format off
    static const Named names[] = {
        {"Enter", KeyEvent::character(13)},       {"Esc", KeyEvent::character(27)},
        {"Tab", KeyEvent::character(9)},          {"BS", KeyEvent::character(8)},
        {"Up", KeyEvent::extended(scan::up)},     {"Down", KeyEvent::extended(scan::down)},
        {"Left", KeyEvent::extended(scan::left)}, {"Right", KeyEvent::extended(scan::right)},
        {"Home", KeyEvent::extended(scan::home)}, {"End", KeyEvent::extended(scan::end)},
        {"Del", KeyEvent::extended(scan::del)},   {"Ins", KeyEvent::extended(scan::insert)},
        {"PgUp", KeyEvent::extended(scan::pageUp)}, {"PgDn", KeyEvent::extended(scan::pageDown)},
        {"F1", KeyEvent::extended(scan::f1)},     {"F10", KeyEvent::extended(scan::f10)},
        {"AltD", KeyEvent::extended(scan::altD)},
    };
    // clang-format on
    if (name.size() == 2 && name[0] == '^') return KeyEvent::character(static_cast<uint8_t>(name[1] - '@'));
    for (const Named& n : names)
        if (n.name == name) return n.key;
    throw std::invalid_argument("unknown key name <" + std::string(name) + ">");
}

inline std::vector<KeyEvent> keyScript(std::string_view script) {
    std::vector<KeyEvent> keys;
    for (size_t i = 0; i < script.size(); ++i) {
        const size_t close = script[i] == '<' ? script.find('>', i) : std::string_view::npos;
        if (close != std::string_view::npos && close > i + 1) {
            keys.push_back(namedKey(script.substr(i + 1, close - i - 1)));
            i = close;
        } else {
            keys.push_back(KeyEvent::character(static_cast<uint8_t>(script[i])));
        }
    }
    return keys;
}

// The one key of a script such as "<Up>" or "r".
inline KeyEvent oneKey(std::string_view script) {
    const std::vector<KeyEvent> keys = keyScript(script);
    if (keys.size() != 1) throw std::invalid_argument("not one key: " + std::string(script));
    return keys.front();
}

// Queues the keys of `script` on the headless keyboard.
inline void typeKeys(HeadlessKeyboard& keyboard, std::string_view script) {
    for (KeyEvent key : keyScript(script)) keyboard.push(key);
}

}  // namespace tav::test
