/*
 * Runs a far call in a unicorn engine laid directly over the caller's image. The constructor
 * probes for room, opens the engine, maps the image and adds the hooks; call() loads the
 * registers, runs towards the sentinel and judges the end. Hooks report through State, which
 * call() reads once the run is over.
 */
#include "helper/routine_engine.h"

#include <string>

#include <sys/mman.h>
#include <unicorn/unicorn.h>

#include "base/program_error.h"
#include "helper_contract/far_call_frame.h"
#include "platform/devices.h"

namespace tav {
namespace {

// What the engine maps besides the translation buffer, with room to spare.
constexpr uint64_t engineHeadroomBytes = uint64_t{64} << 20;
bool bufferReserved = false;

}  // namespace

struct RoutineEngine::State {
    uc_engine* uc = nullptr;
    uint8_t* image = nullptr;
    bool stopped = false;  // a hook ended the call
    std::string reason;

    // Runs even when RoutineEngine's constructor raises, as state_ is complete by then; uc is null
    // if uc_open had not yet succeeded.
    ~State() {
        if (uc) uc_close(uc);
    }

    void stop(std::string why) {
        // The first reason stays, even if another hook fires before the run ends.
        if (!stopped) {
            stopped = true;
            reason = std::move(why);
        }
        uc_emu_stop(uc);
    }

    static void onInterrupt(uc_engine*, uint32_t number, void* self) {
        static_cast<State*>(self)->stop("interrupt or exception " + std::to_string(number));
    }
    static uint32_t onIn(uc_engine*, uint32_t port, int, void* self) {
        static_cast<State*>(self)->stop("IN from port " + std::to_string(port));
        return 0;
    }
    static void onOut(uc_engine*, uint32_t port, int, uint32_t, void* self) {
        static_cast<State*>(self)->stop("OUT to port " + std::to_string(port));
    }
    static bool onInvalid(uc_engine*, void* self) {
        static_cast<State*>(self)->stop("invalid instruction");
        return false;
    }
    static bool onUnmapped(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* self) {
        static_cast<State*>(self)->stop("access outside the memory image at " + std::to_string(address));
        return false;
    }

    uint64_t reg(int id) const {
        // Unicorn writes just the register's own width, two bytes for CS or IP, so the rest must
        // already be zero.
        uint64_t value = 0;
        uc_reg_read(uc, id, &value);
        return value;
    }
    void setReg(int id, uint64_t value) { uc_reg_write(uc, id, &value); }
};

bool RoutineEngine::roomForAnEngine() {
    // The same kind of mapping as the library's buffer, so that an
    // address-space limit and strict overcommit refuse it alike.
    const size_t bytes = (bufferReserved ? 0 : translationBufferBytes) + engineHeadroomBytes;
    // A trial mapping, given back at once: 1024 + 64 MiB, or 64 MiB with a reserved buffer.
    // Lacking PROT_EXEC, it is never handed that buffer itself.
    void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return false;
    munmap(room, bytes);
    return true;
}

void RoutineEngine::useReservedTranslationBuffer() { bufferReserved = true; }

RoutineEngine::RoutineEngine(uint8_t* image) : state_(std::make_unique<State>()) {
    if (!roomForAnEngine())
        raiseError(err::outOfMemory, pos::routineMemory, "no room for the routine engine's translation buffer");
    State& s = *state_;
    s.image = image;
    auto check = [](uc_err result, const char* what) {
        if (result != UC_ERR_OK)
            raiseError(err::illegalFunctionCall, pos::routineEngine,
                       std::string("routine engine: ") + what + ": " + uc_strerror(result));
    };
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &s.uc), "cannot create");
    // Addresses from 1 MiB up stay unmapped and reach onUnmapped: FFFF:0010 is 0xFFFF0 + 0x10 =
    // 0x100000, the first outside.
    check(uc_mem_map_ptr(s.uc, 0, RealModeMemory::size, UC_PROT_ALL, image), "cannot map memory");
    // Every hook is in place before the first instruction is translated.
    uc_hook hook;
    // The hooks keep this pointer, which stays valid because State lives on the heap. Their range
    // 1 to 0, begin above end, means all addresses.
    State* self = &s;
    check(uc_hook_add(s.uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&State::onInterrupt), self, 1, 0),
          "interrupt hook");
    check(uc_hook_add(s.uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&State::onIn), self, 1, 0, UC_X86_INS_IN),
          "IN hook");
    check(uc_hook_add(s.uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&State::onOut), self, 1, 0, UC_X86_INS_OUT),
          "OUT hook");
    check(uc_hook_add(s.uc, &hook, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(&State::onInvalid), self, 1, 0),
          "invalid instruction hook");
    check(uc_hook_add(s.uc, &hook, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(&State::onUnmapped), self, 1, 0),
          "unmapped memory hook");
}

RoutineEngine::~RoutineEngine() = default;

RoutineEngine::Outcome RoutineEngine::call(uint16_t segment, uint16_t offset, uint64_t instructionBudget) {
    State& s = *state_;
    for (int id : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                   UC_X86_REG_EBP, UC_X86_REG_FS, UC_X86_REG_GS})
        s.setReg(id, 0);
    // Bit 1 is fixed at one on x86; the direction flag is clear, so string instructions move
    // upward.
    s.setReg(UC_X86_REG_EFLAGS, 0x0002);
    s.setReg(UC_X86_REG_CS, segment);
    s.setReg(UC_X86_REG_DS, segment);
    s.setReg(UC_X86_REG_ES, segment);
    s.setReg(UC_X86_REG_SS, farcall::stackSegment);
    // The far return pops 0100h from 4000:7EFC and 4000h from 4000:7EFE, leaving SP at 7F00h.
    s.setReg(UC_X86_REG_ESP, farcall::entryStackPointer);
    s.stopped = false;
    s.reason.clear();

    // The 0 sets no time limit, so the instruction budget is what ends an endless loop.
    const uc_err result =
        uc_emu_start(s.uc, RealModeMemory::linear(segment, offset), farcall::sentinelLinear, 0, instructionBudget);
    const uint64_t cs = s.reg(UC_X86_REG_CS), ip = s.reg(UC_X86_REG_IP);
    Outcome outcome;
    // UC_ERR_OK is not enough, as a spent budget gives it too. Both parts of CS:IP are compared
    // because 4010:0000 shares the sentinel's linear address, 0x40100.
    outcome.returned =
        result == UC_ERR_OK && !s.stopped && cs == farcall::sentinelSegment && ip == farcall::sentinelOffset;
    if (!outcome.returned) {
        const uint64_t at = (cs << 4) + ip;
        // A hook's reason comes first, being the most exact. HLT leaves IP past its one byte: for
        // one at 5000:0010, at is 0x50011 and image[0x50010] is F4.
        outcome.reason = s.stopped             ? s.reason
                         : result != UC_ERR_OK ? std::string(uc_strerror(result))
                         : at > 0 && at <= RealModeMemory::size && s.image[at - 1] == 0xF4
                             ? std::string("HLT")
                             : "no far return within " + std::to_string(instructionBudget) + " instructions";
    }
    return outcome;
}

}  // namespace tav
