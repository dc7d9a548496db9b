#pragma once
// The frame of every far call into the memory image, the same wherever the
// emulator runs: the call starts at the given segment:offset with a far return
// address on a stack below linear address 390000 that leads to a fixed
// sentinel, and succeeds only when execution arrives at that sentinel.
#include <cstdint>

#include "platform/devices.h"

namespace tav::farcall {

inline constexpr uint64_t defaultInstructionBudget = 4'000'000;

// The return address of every call: a far pointer to the sentinel, pushed at
// stackSegment:stackTop - 4. The call succeeds only with CS:IP exactly on the
// sentinel, which lies outside the 64 KB that a routine in segment 5000h can
// reach by a near jump or return.
inline constexpr uint16_t sentinelSegment = 0x4000;
inline constexpr uint16_t sentinelOffset = 0x0100;
inline constexpr uint16_t stackSegment = 0x4000;
inline constexpr uint16_t stackTop = 0x7F00;
inline constexpr uint16_t entryStackPointer = stackTop - 4;
inline constexpr uint32_t sentinelLinear = RealModeMemory::linear(sentinelSegment, sentinelOffset);
static_assert(RealModeMemory::linear(stackSegment, stackTop) < 390000, "the stack lies below the companion areas");

// Writes the return address where the caller's far call pushes it.
inline void pushReturnAddress(RealModeMemory& memory) {
    const uint32_t stack = RealModeMemory::linear(stackSegment, entryStackPointer);
    memory.write(stack + 0, sentinelOffset & 0xFF);
    memory.write(stack + 1, sentinelOffset >> 8);
    memory.write(stack + 2, sentinelSegment & 0xFF);
    memory.write(stack + 3, sentinelSegment >> 8);
}

}  // namespace tav::farcall
