/*
 * Runs far calls on a private copy of the caller's memory. The copy's buffer is kept from call to
 * call, while an engine serves one call: prepare() fills whichever of the two is lacking, and
 * callFar() uses the engine up.
 */
#include "helper/unicorn_far_caller.h"

#include <cstdlib>
#include <cstring>

#include "base/program_error.h"
#include "helper_contract/far_call_frame.h"

namespace tav {
namespace {

constexpr uint32_t pageSize = 4096;

}  // namespace

// The engine's copy of the memory image, page aligned.
struct UnicornFarCaller::Image {
    uint8_t* bytes = static_cast<uint8_t*>(std::aligned_alloc(pageSize, RealModeMemory::size));
    ~Image() { std::free(bytes); }
};

UnicornFarCaller::UnicornFarCaller() : UnicornFarCaller(farcall::defaultInstructionBudget) {}
UnicornFarCaller::UnicornFarCaller(uint64_t instructionBudget) : budget_(instructionBudget) {}
// engine_ is declared after image_, so it is closed before the memory it works on is freed.
UnicornFarCaller::~UnicornFarCaller() = default;

void UnicornFarCaller::prepare() {
    if (!image_) {
        auto image = std::make_unique<Image>();
        if (!image->bytes) raiseError(err::outOfMemory, pos::routineMemory, "no memory for the routine engine");
        image_ = std::move(image);
    }
    if (!engine_) {
        engine_ = std::make_unique<RoutineEngine>(image_->bytes);
        ++enginesBuilt_;
    }
}

void UnicornFarCaller::callFar(RealModeMemory& memory, uint16_t segment, uint16_t offset) {
    // Written before the copy is taken, so the engine sees it; these four bytes stay in the
    // caller's memory even if the call fails.
    farcall::pushReturnAddress(memory.data());
    prepare();
    std::memcpy(image_->bytes, memory.data(), RealModeMemory::size);
    // Leaves engine_ null, so the next prepare() builds a new one even after a raised error.
    const std::unique_ptr<RoutineEngine> engine = std::move(engine_);
    const RoutineEngine::Outcome outcome = engine->call(segment, offset, budget_);
    if (!outcome.returned)
        raiseError(err::illegalFunctionCall, pos::routineCall, "companion routine stopped: " + outcome.reason);
    std::memcpy(memory.data(), image_->bytes, RealModeMemory::size);
}

}  // namespace tav
