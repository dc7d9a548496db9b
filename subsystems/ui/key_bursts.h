#pragma once
// Scanner bursts. A keyboard-wedge scanner types a whole code, and the Enter
// after it, faster than any person: each key within a few milliseconds of
// the one before. A burst is such a run of keys; one that ends with Enter is
// a scan. The rules are pure, on the keys' arrival times (a key without one
// was typed by hand and is never part of a burst).
#include <optional>
#include <span>

#include "platform/key_event.h"

namespace tav {

struct TimedKey {
    KeyEvent key;
    std::optional<double> arrivalMs;  // on the Clock; nothing when not known
};

namespace burst {
// The longest gap between two keys of one burst. Scanners send a character
// every 1 to 10 ms; the quickest typing leaves 50 ms or more between keys.
inline constexpr double keyGapMs = 30;
}  // namespace burst

// True when a key that arrived at nextMs goes on the burst of one that
// arrived at previousMs.
bool continuesBurst(std::optional<double> previousMs, std::optional<double> nextMs);

// True when the keys are a scan: two or more, each continuing the burst of
// the one before, the last of them Enter.
bool isScannerBurst(std::span<const TimedKey> keys);

}  // namespace tav
