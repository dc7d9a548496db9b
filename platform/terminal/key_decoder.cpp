#include "platform/terminal/key_decoder.h"

#include <array>
#include <vector>

#include "platform/cp437.h"

namespace tav {

namespace {

constexpr uint8_t esc = 0x1B;
constexpr size_t longestSequence = 32;

// Scan codes of the keys with a Shift, Ctrl and Alt form, as the PC keyboard
// reports them. Shift leaves the cursor keys as they are.
enum class Modifier { none, shift, ctrl, alt, other };

struct KeyCodes {
    uint8_t plain, shift, ctrl, alt;
};

enum Nav { up, down, left, right, home, end, pageUp, pageDown, insert, del };

constexpr std::array<KeyCodes, 10> navigationKeys = {{
    {scan::up, scan::up, 141, 152},
    {scan::down, scan::down, 145, 160},
    {scan::left, scan::left, 115, 155},
    {scan::right, scan::right, 116, 157},
    {scan::home, scan::home, 119, 151},
    {scan::end, scan::end, 117, 159},
    {scan::pageUp, scan::pageUp, 132, 153},
    {scan::pageDown, scan::pageDown, 118, 161},
    {scan::insert, scan::insert, 146, 162},
    {scan::del, scan::del, 147, 163},
}};

KeyCodes functionKey(int n) {  // 1..12
    if (n <= 10) {
        const auto i = static_cast<uint8_t>(n - 1);
        return {static_cast<uint8_t>(59 + i), static_cast<uint8_t>(84 + i), static_cast<uint8_t>(94 + i),
                static_cast<uint8_t>(104 + i)};
    }
    const auto i = static_cast<uint8_t>(n - 11);
    return {static_cast<uint8_t>(133 + i), static_cast<uint8_t>(135 + i), static_cast<uint8_t>(137 + i),
            static_cast<uint8_t>(139 + i)};
}

// The modifier parameter of xterm-style sequences: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Modifier modifierFrom(int parameter) {
    switch (parameter) {
    case -1:
    case 0:
    case 1: return Modifier::none;
    case 2: return Modifier::shift;
    case 3: return Modifier::alt;
    case 5: return Modifier::ctrl;
    default: return Modifier::other;
    }
}

std::optional<uint8_t> pick(const KeyCodes& codes, Modifier modifier) {
    switch (modifier) {
    case Modifier::none: return codes.plain;
    case Modifier::shift: return codes.shift;
    case Modifier::ctrl: return codes.ctrl;
    case Modifier::alt: return codes.alt;
    case Modifier::other: break;
    }
    return std::nullopt;
}

// Alt with a letter or digit: the scan code of that key.
std::optional<uint8_t> altScanCode(uint8_t c) {
    static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr uint8_t rowStart[] = {16, 30, 44};
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
    for (int r = 0; r < 3; ++r) {
        const auto at = rows[r].find(static_cast<char>(c));
        if (at != std::string_view::npos) return static_cast<uint8_t>(rowStart[r] + at);
    }
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + (c - '1'));
    if (c == '0') return 129;
    if (c == '-') return 130;
    if (c == '=') return 131;
    return std::nullopt;
}

// Parameters of a CSI sequence: "1;5" -> {1, 5}; an empty one is -1.
std::optional<std::vector<int>> parameters(std::string_view body) {
    std::vector<int> out{-1};
    for (char ch : body) {
        if (ch == ';') {
            out.push_back(-1);
        } else if (ch >= '0' && ch <= '9') {
            int& v = out.back();
            v = (v < 0 ? 0 : v) * 10 + (ch - '0');
            if (v > 9999) return std::nullopt;
        } else {
            return std::nullopt;  // private markers, sub-parameters, intermediates
        }
    }
    return out;
}

// The letter finals that CSI and SS3 sequences share: arrows, Home, End, F1 to F4.
std::optional<KeyCodes> letterFinalKey(uint8_t final) {
    switch (final) {
    case 'A': return navigationKeys[up];
    case 'B': return navigationKeys[down];
    case 'C': return navigationKeys[right];
    case 'D': return navigationKeys[left];
    case 'H': return navigationKeys[home];
    case 'F': return navigationKeys[end];
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return functionKey(final - 'P' + 1);
    default: return std::nullopt;
    }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, double nowMs) {
    advance(nowMs);
    nowMs_ = nowMs;
    emitMs_ = nowMs;
    for (char ch : bytes) byte(static_cast<uint8_t>(ch));
}

void KeyDecoder::advance(double nowMs) {
    if (!pending_.empty() && nowMs - pendingSinceMs_ >= escapeTimeoutMs) {
        emitMs_ = pendingSinceMs_;  // what settles arrived with the sequence's first byte
        settle();
    }
    // An overlong sequence whose final byte never came is over when its time is
    // up, like any unfinished one: the keys typed after it count.
    if (discarding_ && nowMs - pendingSinceMs_ >= escapeTimeoutMs) discarding_ = false;
}

std::optional<double> KeyDecoder::deadlineMs() const {
    if (pending_.empty()) return std::nullopt;
    return pendingSinceMs_ + escapeTimeoutMs;
}

KeyEvent KeyDecoder::take() {
    if (keys_.empty()) return KeyEvent::none();
    const ReadKey read = keys_.front();
    keys_.pop_front();
    takenArrivalMs_ = read.arrivalMs;
    return read.key;
}

void KeyDecoder::clear() {
    keys_.clear();
    pending_.clear();
    discarding_ = false;
    lastLineEnd_ = 0;
}

void KeyDecoder::byte(uint8_t b) {
    if (b != '\r' && b != '\n') lastLineEnd_ = 0;
    if (discarding_) {
        if (b >= 0x40 && b <= 0x7E) discarding_ = false;
        if (b >= 0x20 && b < 0x7F) return;
        discarding_ = false;  // a control or high byte ends the garbage and counts
    }
    if (pending_.empty()) {
        groundByte(b);
    } else if (static_cast<uint8_t>(pending_[0]) == esc) {
        escapeByte(b);
    } else {
        utf8Byte(b);
    }
}

void KeyDecoder::groundByte(uint8_t b) {
    switch (b) {
    case esc: startPending(b); return;
    case 0x00: return;  // Ctrl+Space: no character
    case 0x03: interrupted_ = true; return;
    case 0x08:
    case 0x7F: emit(KeyEvent::character(key::backspace)); return;
    case '\n':
    case '\r': lineEnd(b); return;
    default: break;
    }
    if (b < 0x80) {
        emit(KeyEvent::character(b));
    } else if (b >= 0xC2 && b <= 0xF4) {
        startPending(b);  // the lead byte of a UTF-8 character
    } else {
        alt(b & 0x7F);  // a byte with the meta bit that starts no UTF-8 character
    }
}

void KeyDecoder::escapeByte(uint8_t b) {
    const size_t n = pending_.size();
    if (n == 1) {
        if (b == '[' || b == 'O') {
            pending_.push_back(static_cast<char>(b));
        } else if (b >= 0x20 && b < 0x7F) {
            pending_.clear();
            alt(b);
        } else {
            // Escape, then a key of its own (another Escape starts anew).
            pending_.clear();
            emit(KeyEvent::character(key::escape));
            groundByte(b);
        }
        return;
    }
    const bool csi = pending_[1] == '[';
    if (csi && n == 3 && pending_[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
        pending_.clear();
        if (b >= 'A' && b <= 'E')
            emit(KeyEvent::extended(static_cast<uint8_t>(scan::f1 + (b - 'A'))));
        else if (b < 0x20 || b >= 0x7F)
            groundByte(b);
        return;
    }
    if (csi && n == 2 && b == '[') {
        pending_.push_back(static_cast<char>(b));
        return;
    }
    if (csi && b == '$' && n > 2 && pending_.find_first_not_of("0123456789", 2) == std::string::npos) {
        finishCsi(b);  // rxvt's Shift form: ESC [ 3 $
        pending_.clear();
        return;
    }
    if (b >= 0x20 && b <= 0x3F) {  // parameters and intermediates
        if (pending_.size() >= longestSequence) {
            pending_.clear();
            discarding_ = true;
        } else {
            pending_.push_back(static_cast<char>(b));
        }
        return;
    }
    if (b >= 0x40 && b <= 0x7E) {
        if (csi)
            finishCsi(b);
        else
            finishSs3(b);
        pending_.clear();
        return;
    }
    // A control or high byte breaks the sequence off; it counts on its own.
    pending_.clear();
    groundByte(b);
}

void KeyDecoder::lineEnd(uint8_t b) {
    if (pairsAsOneLineEnd(lastLineEnd_, b)) {
        lastLineEnd_ = 0;  // the second byte of a two-byte line end
        return;
    }
    emit(KeyEvent::character(key::enter));
    lastLineEnd_ = b;
}

void KeyDecoder::utf8Byte(uint8_t b) {
    const auto lead = static_cast<uint8_t>(pending_[0]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    bool continuation = b >= 0x80 && b <= 0xBF;
    if (continuation && pending_.size() == 1) {  // no overlong forms, no surrogates
        if ((lead == 0xE0 && b < 0xA0) || (lead == 0xED && b > 0x9F) || (lead == 0xF0 && b < 0x90) ||
            (lead == 0xF4 && b > 0x8F))
            continuation = false;
    }
    if (!continuation) {
        const bool lone = pending_.size() == 1;
        pending_.clear();
        if (lone) alt(lead & 0x7F);  // a meta byte, e.g. 0xE4 for Alt+d
        byte(b);
        return;
    }
    pending_.push_back(static_cast<char>(b));
    if (pending_.size() < length) return;
    char32_t c = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<uint8_t>(pending_[i]) & 0x3F);
    pending_.clear();
    if (auto code = cp437::fromUnicode(c)) emit(KeyEvent::character(*code));
}

void KeyDecoder::settle() {
    if (pending_.empty()) return;
    std::string sequence;
    sequence.swap(pending_);
    if (static_cast<uint8_t>(sequence[0]) != esc) {
        if (sequence.size() == 1) alt(static_cast<uint8_t>(sequence[0]) & 0x7F);
        return;  // an unfinished UTF-8 character is dropped
    }
    if (sequence.size() == 1) {
        emit(KeyEvent::character(key::escape));
    } else if (sequence.size() == 2) {
        alt(static_cast<uint8_t>(sequence[1]));  // Alt+[ or Alt+O typed on its own
    }
}

void KeyDecoder::alt(uint8_t c) {
    if (auto code = altScanCode(c)) emit(KeyEvent::extended(*code));
}

void KeyDecoder::finishCsi(uint8_t final) {
    const auto params = parameters(std::string_view(pending_).substr(2));
    if (!params || params->size() > 2) return;
    const int first = (*params)[0];
    const int second = params->size() > 1 ? (*params)[1] : -1;
    Modifier modifier = modifierFrom(second);
    std::optional<KeyCodes> codes;
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        if (final != '~') {  // rxvt: $ Shift, ^ Ctrl, @ Ctrl+Shift
            if (second >= 0) return;
            modifier = final == '$' ? Modifier::shift : final == '^' ? Modifier::ctrl : Modifier::other;
        }
        if (first == 1 || first == 7)
            codes = navigationKeys[home];
        else if (first == 2)
            codes = navigationKeys[insert];
        else if (first == 3)
            codes = navigationKeys[del];
        else if (first == 4 || first == 8)
            codes = navigationKeys[end];
        else if (first == 5)
            codes = navigationKeys[pageUp];
        else if (first == 6)
            codes = navigationKeys[pageDown];
        else if (first >= 11 && first <= 15)
            codes = functionKey(first - 10);
        else if (first >= 17 && first <= 21)
            codes = functionKey(first - 11);
        else if (first == 23 || first == 24)
            codes = functionKey(first - 12);
    } else if (first <= 1) {  // letter finals: no key number, or 1 before the modifier
        if (final == 'Z') {   // Shift+Tab
            if (params->size() == 1 && first < 0) emit(KeyEvent::extended(15));
            return;
        }
        codes = letterFinalKey(final);
    }
    if (!codes) return;
    if (auto code = pick(*codes, modifier)) emit(KeyEvent::extended(*code));
}

void KeyDecoder::finishSs3(uint8_t final) {
    // ESC O, optionally a modifier digit (old xterm: ESC O 2 P), then the key.
    const std::string_view body = std::string_view(pending_).substr(2);
    Modifier modifier = Modifier::none;
    if (!body.empty()) {
        if (body.size() != 1 || body[0] < '0' || body[0] > '9') return;
        modifier = modifierFrom(body[0] - '0');
    }
    if (final == 'M') {  // the keypad's Enter
        if (modifier == Modifier::none) emit(KeyEvent::character(key::enter));
        return;
    }
    const std::optional<KeyCodes> codes = letterFinalKey(final);
    if (!codes) {
        // The keypad in application mode: ESC O j .. y are * + , - . / 0 .. 9.
        if (final >= 'j' && final <= 'y' && modifier == Modifier::none) {
            emit(KeyEvent::character(static_cast<uint8_t>("*+,-./0123456789"[final - 'j'])));
        }
        return;
    }
    if (auto code = pick(*codes, modifier)) emit(KeyEvent::extended(*code));
}

}  // namespace tav
