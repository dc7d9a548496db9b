#pragma once
// The frame of every far call into the memory image, the same wherever the
// emulator runs: the call starts at the given segment:offset with a far return
// address on a stack below linear address 390000 that leads to a fixed
// sentinel, and succeeds only when execution arrives at that sentinel.
//
// The frame knows the memory image only as its bytes (the 1 MiB of real-mode
// memory, linear address 0 first), so both sides include it and it includes
// neither.
#include <cstdint>

namespace tav::farcall {

inline constexpr uint64_t defaultInstructionBudget = 4'000'000;

// The linear address of segment:offset in real mode.
inline constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
    return (static_cast<uint32_t>(segment) << 4) + offset;
}

// The return address of every call: a far pointer to the sentinel, pushed at
// stackSegment:stackTop - 4. The call succeeds only with CS:IP exactly on the
// sentinel, which lies outside the 64 KB that a routine in segment 5000h can
// reach by a near jump or return.
inline constexpr uint16_t sentinelSegment = 0x4000;
inline constexpr uint16_t sentinelOffset = 0x0100;
inline constexpr uint16_t stackSegment = 0x4000;
inline constexpr uint16_t stackTop = 0x7F00;
inline constexpr uint16_t entryStackPointer = stackTop - 4;
inline constexpr uint32_t sentinelLinear = linear(sentinelSegment, sentinelOffset);
static_assert(linear(stackSegment, stackTop) < 390000, "the stack lies below the companion areas");

// Writes the return address where the caller's far call pushes it, into the
// bytes of the memory image.
inline void pushReturnAddress(uint8_t* image) {
    const uint32_t stack = linear(stackSegment, entryStackPointer);
    image[stack + 0] = sentinelOffset & 0xFF;
    image[stack + 1] = sentinelOffset >> 8;
    image[stack + 2] = sentinelSegment & 0xFF;
    image[stack + 3] = sentinelSegment >> 8;
}

}  // namespace tav::farcall
