#pragma once
// One memory image for all runs of a fuzz target, filled with a known byte,
// so that a target can check that nothing outside its place was written.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/devices.h"

namespace tav::fuzz {

inline constexpr uint8_t untouched = 0xA5;

inline RealModeMemory& filledMemory() {
    static RealModeMemory* memory = [] {
        auto* m = new RealModeMemory;
        std::memset(m->data(), untouched, RealModeMemory::size);
        return m;
    }();
    return *memory;
}

// True when bytes from..to-1 still hold the fill byte.
inline bool allUntouched(const RealModeMemory& memory, uint32_t from, uint32_t to) {
    static const std::vector<uint8_t> pattern(RealModeMemory::size, untouched);
    return from >= to || std::memcmp(memory.data() + from, pattern.data(), to - from) == 0;
}

}  // namespace tav::fuzz
