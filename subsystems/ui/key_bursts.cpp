/*
 * Tells scanned keys from typed ones by comparing the arrival times of neighbouring keys.
 */
#include "subsystems/ui/key_bursts.h"

namespace tav {

bool continuesBurst(std::optional<double> previousMs, std::optional<double> nextMs) {
    if (!previousMs || !nextMs) return false;
    const double gap = *nextMs - *previousMs;
    // Gaps of exactly 0 and 30 ms both count; a time running backwards breaks the burst.
    return gap >= 0 && gap <= burst::keyGapMs;
}

bool isScannerBurst(std::span<const TimedKey> keys) {
    // A lone Enter is not a scan.
    if (keys.size() < 2 || !keys.back().key.isCharacter(key::enter)) return false;
    for (size_t i = 1; i < keys.size(); ++i)
        if (!continuesBurst(keys[i - 1].arrivalMs, keys[i].arrivalMs)) return false;
    return true;
}

}  // namespace tav
