#pragma once
// The far call into the memory image, run in the CPU emulator inside this
// process (helper/routine_engine.h): the search helper's own caller,
// and the reference the tests compare the helper with. The program itself
// calls through the helper (platform/linux/sandboxed_far_caller.h).
//
// The engine works on a copy of the memory image; memory the routine wrote is
// copied back into the image only after a successful call. Every call gets a
// fresh engine: the one that prepare() built ahead, or one built then.
#include <cstdint>
#include <memory>

#include "helper/routine_engine.h"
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

    // Builds the engine of the next call now.
    void prepare();
    void prepare(const RealModeMemory&) override { prepare(); }
    // Engines built so far: one a call.
    int enginesBuilt() const { return enginesBuilt_; }

private:
    struct Image;
    uint64_t budget_;
    std::unique_ptr<Image> image_;
    std::unique_ptr<RoutineEngine> engine_;
    int enginesBuilt_ = 0;
};

}  // namespace tav
