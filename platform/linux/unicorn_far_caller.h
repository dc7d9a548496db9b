#pragma once
// The far call into the memory image, run in a sandboxed 16-bit x86 CPU
// emulator (unicorn). The machine code never runs natively.
//
// The sandbox: the engine maps only a 1 MiB copy of the memory image. The
// call starts at the given segment:offset with a far return address on a stack
// below linear address 390000 that leads to a fixed sentinel; it succeeds only
// when execution arrives at that sentinel. An INT (or any CPU exception), IN,
// OUT, HLT, an access outside the 1 MiB, an invalid opcode or an exhausted
// instruction budget ends the call with error 5. Memory the routine wrote is
// copied back into the image only after a successful call.
//
// The engine is built on the first call and kept; after any call that did not
// return to the sentinel it is closed and built afresh on the next call.
#include <cstdint>
#include <memory>

#include "platform/devices.h"

namespace tav {

class UnicornFarCaller : public FarCaller {
public:
    UnicornFarCaller();
    explicit UnicornFarCaller(uint64_t instructionBudget);
    ~UnicornFarCaller() override;
    UnicornFarCaller(const UnicornFarCaller&) = delete;
    UnicornFarCaller& operator=(const UnicornFarCaller&) = delete;

    void callFar(RealModeMemory& memory, uint16_t segment, uint16_t offset) override;

    static constexpr uint64_t defaultInstructionBudget = 4'000'000;
    // The return address of every call: a far pointer to the sentinel, pushed
    // at stackSegment:stackTop - 4. The call succeeds only with CS:IP exactly
    // on the sentinel, which lies outside the 64 KB that a routine in segment
    // 5000h can reach by a near jump or return.
    static constexpr uint16_t sentinelSegment = 0x4000;
    static constexpr uint16_t sentinelOffset = 0x0100;
    static constexpr uint16_t stackSegment = 0x4000;
    static constexpr uint16_t stackTop = 0x7F00;

    // Builds the engine now (normally done by the first call).
    void prepare();
    // Engines built so far (a rebuild follows every failed call).
    int enginesBuilt() const { return enginesBuilt_; }

private:
    struct Engine;
    void buildEngine();
    void closeEngine();

    uint64_t budget_;
    std::unique_ptr<Engine> engine_;
    int enginesBuilt_ = 0;
};

}  // namespace tav
