#pragma once
// One engine of the 16-bit x86 CPU emulator (unicorn) for one far call into a
// 1 MiB memory image. An engine is built for every call and closed after it,
// so nothing a routine does to the CPU (its mode, control and descriptor-table
// registers, segment caches, translated code) reaches the next call.
//
// The engine maps only the image, in place: what the routine writes lands in
// the image at once. An INT (or any CPU exception), IN, OUT, HLT, an access
// outside the 1 MiB, an invalid opcode, an exhausted instruction budget or any
// return other than the far return to the sentinel (platform/linux/
// far_call_frame.h) ends the call unreturned.
#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class RoutineEngine {
public:
    // `image`: the 1 MiB memory image, page aligned, outliving the engine.
    // Raises error 7 when the address space left cannot hold the engine's
    // translation buffer, error 5 when the library refuses otherwise.
    explicit RoutineEngine(uint8_t* image);
    ~RoutineEngine();
    RoutineEngine(const RoutineEngine&) = delete;
    RoutineEngine& operator=(const RoutineEngine&) = delete;

    struct Outcome {
        bool returned = false;
        std::string reason;  // why the call did not return
    };
    // Runs the routine at segment:offset, whose return address the image
    // already holds (farcall::pushReturnAddress).
    Outcome call(uint16_t segment, uint16_t offset, uint64_t instructionBudget);

    // The library maps a translation buffer of this size for every engine and
    // ends the process when it cannot; the engine asks for the room first.
    static constexpr uint64_t translationBufferBytes = uint64_t{1} << 30;
    static bool roomForAnEngine();
    // From now on every engine's translation buffer is the one the process
    // reserved (helper/translation_buffer.h): room is needed for the rest.
    static void useReservedTranslationBuffer();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tav
