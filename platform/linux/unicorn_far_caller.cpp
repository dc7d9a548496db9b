/*
 * Runs real-mode code in a unicorn engine that works on its own copy of the memory image. callFar
 * pushes a return address, brings the copy up to date, loads the registers, runs to the sentinel
 * and carries changed pages back. Hooks record in the Engine why a run must end, and callFar turns
 * that into the error text. After a successful call both copies are equal, so comparing pages
 * finds what the next call must copy.
 */
#include "platform/linux/unicorn_far_caller.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <unicorn/unicorn.h>

#include "base/program_error.h"

namespace tav {
namespace {

constexpr long positionEngine = pos::routineEngine;
constexpr long positionCall = pos::routineCall;
constexpr uint32_t pageSize = 4096;
constexpr uint32_t pageCount = RealModeMemory::size / pageSize;
// Linear 40100h. Other pairs, such as 4010:0000, share this address, so callFar also compares CS
// and IP.
constexpr uint32_t sentinelLinear =
    RealModeMemory::linear(UnicornFarCaller::sentinelSegment, UnicornFarCaller::sentinelOffset);
static_assert(RealModeMemory::linear(UnicornFarCaller::stackSegment, UnicornFarCaller::stackTop) < 390000,
              "the stack lies below the companion areas");

}  // namespace

struct UnicornFarCaller::Engine {
    uc_engine* uc = nullptr;
    uint8_t* image = nullptr;  // the engine's 1 MiB, page aligned
    bool stopped = false;      // a hook ended the call
    std::string reason;

    // The engine uses image as its guest memory, so it is closed before the buffer is freed. uc is
    // still null when building ended before uc_open succeeded.
    ~Engine() {
        if (uc) uc_close(uc);
        std::free(image);
    }

    // Keeps the first reason of a run; callFar clears both fields before each start.
    void stop(std::string why) {
        if (!stopped) {
            stopped = true;
            reason = std::move(why);
        }
        uc_emu_stop(uc);
    }

    static void onInterrupt(uc_engine*, uint32_t number, void* self) {
        static_cast<Engine*>(self)->stop("interrupt or exception " + std::to_string(number));
    }
    static uint32_t onIn(uc_engine*, uint32_t port, int, void* self) {
        static_cast<Engine*>(self)->stop("IN from port " + std::to_string(port));
        return 0;
    }
    static void onOut(uc_engine*, uint32_t port, int, uint32_t, void* self) {
        static_cast<Engine*>(self)->stop("OUT to port " + std::to_string(port));
    }
    static bool onInvalid(uc_engine*, void* self) {
        static_cast<Engine*>(self)->stop("invalid instruction");
        return false;
    }
    static bool onUnmapped(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* self) {
        static_cast<Engine*>(self)->stop("access outside the memory image at " + std::to_string(address));
        return false;
    }

    // value starts at zero because unicorn may fill only the register's own width, two bytes for
    // CS or IP.
    uint64_t reg(int id) const {
        uint64_t value = 0;
        uc_reg_read(uc, id, &value);
        return value;
    }
    void setReg(int id, uint64_t value) { uc_reg_write(uc, id, &value); }
};

UnicornFarCaller::UnicornFarCaller() : UnicornFarCaller(defaultInstructionBudget) {}
UnicornFarCaller::UnicornFarCaller(uint64_t instructionBudget) : budget_(instructionBudget) {}
UnicornFarCaller::~UnicornFarCaller() = default;

void UnicornFarCaller::prepare() {
    if (!engine_) buildEngine();
}

void UnicornFarCaller::closeEngine() { engine_.reset(); }

// Works on a local engine and stores it in engine_ only after every step has passed, so a failed
// build leaves nothing half made for callFar to use.
void UnicornFarCaller::buildEngine() {
    auto engine = std::make_unique<Engine>();
    engine->image = static_cast<uint8_t*>(std::aligned_alloc(pageSize, RealModeMemory::size));
    if (!engine->image) raiseError(err::outOfMemory, positionEngine, "no memory for the routine engine");
    std::memset(engine->image, 0, RealModeMemory::size);
    auto check = [](uc_err result, const char* what) {
        if (result != UC_ERR_OK)
            raiseError(err::illegalFunctionCall, positionEngine,
                       std::string("routine engine: ") + what + ": " + uc_strerror(result));
    };
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &engine->uc), "cannot create");
    check(uc_mem_map_ptr(engine->uc, 0, RealModeMemory::size, UC_PROT_ALL, engine->image), "cannot map memory");
    // Every hook is in place before the first instruction is translated.
    uc_hook hook;
    Engine* self = engine.get();
    // The closing 1, 0 (begin above end) makes a hook cover every address.
    check(uc_hook_add(engine->uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Engine::onInterrupt), self, 1, 0),
          "interrupt hook");
    check(
        uc_hook_add(engine->uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Engine::onIn), self, 1, 0, UC_X86_INS_IN),
        "IN hook");
    check(uc_hook_add(engine->uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Engine::onOut), self, 1, 0,
                      UC_X86_INS_OUT),
          "OUT hook");
    check(uc_hook_add(engine->uc, &hook, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(&Engine::onInvalid), self, 1, 0),
          "invalid instruction hook");
    check(
        uc_hook_add(engine->uc, &hook, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(&Engine::onUnmapped), self, 1, 0),
        "unmapped memory hook");
    engine_ = std::move(engine);
    ++enginesBuilt_;
}

void UnicornFarCaller::callFar(RealModeMemory& memory, uint16_t segment, uint16_t offset) {
    prepare();
    Engine& e = *engine_;

    // The far return address, as the caller's far call pushes it.
    const uint16_t sp = stackTop - 4;
    // With sp at 7EFCh this is 47EFCh. The bytes 00 01 00 40 go there: offset before segment, low
    // byte first, as a far return pops them.
    const uint32_t stack = RealModeMemory::linear(stackSegment, sp);
    memory.write(stack + 0, sentinelOffset & 0xFF);
    memory.write(stack + 1, sentinelOffset >> 8);
    memory.write(stack + 2, sentinelSegment & 0xFF);
    memory.write(stack + 3, sentinelSegment >> 8);

    // Bring the engine's memory up to date; code translated from any page that
    // changed is dropped, so newly loaded code is what runs.
    for (uint32_t page = 0; page < pageCount;) {
        uint32_t at = page * pageSize;
        if (std::memcmp(e.image + at, memory.data() + at, pageSize) == 0) {
            ++page;
            continue;
        }
        uint32_t first = page;
        while (page < pageCount &&
               std::memcmp(e.image + page * pageSize, memory.data() + page * pageSize, pageSize) != 0) {
            std::memcpy(e.image + page * pageSize, memory.data() + page * pageSize, pageSize);
            ++page;
        }
        // The end address is exclusive: if pages 80 and 81 changed, first is 80, page is 82 and
        // the range runs from 50000h to 52000h.
        uc_ctl_remove_cache(e.uc, static_cast<uint64_t>(first) * pageSize, static_cast<uint64_t>(page) * pageSize);
    }

    for (int id : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                   UC_X86_REG_EBP, UC_X86_REG_FS, UC_X86_REG_GS})
        e.setReg(id, 0);
    // Bit 1 is always set on x86; the direction flag is clear, so string instructions count
    // upward.
    e.setReg(UC_X86_REG_EFLAGS, 0x0002);
    e.setReg(UC_X86_REG_CS, segment);
    e.setReg(UC_X86_REG_DS, segment);
    e.setReg(UC_X86_REG_ES, segment);
    e.setReg(UC_X86_REG_SS, stackSegment);
    e.setReg(UC_X86_REG_ESP, sp);
    e.stopped = false;
    e.reason.clear();

    // Both addresses are linear; unicorn works out IP from the start address and CS, so CS must be
    // set by now. The 0 means no time limit, which leaves budget_ to bound an endless loop.
    uc_err result = uc_emu_start(e.uc, RealModeMemory::linear(segment, offset), sentinelLinear, 0, budget_);
    const uint64_t cs = e.reg(UC_X86_REG_CS), ip = e.reg(UC_X86_REG_IP);
    // UC_ERR_OK alone proves nothing: HLT and a spent budget end with it too.
    const bool returned = result == UC_ERR_OK && !e.stopped && cs == sentinelSegment && ip == sentinelOffset;
    if (!returned) {
        const uint32_t at = static_cast<uint32_t>((cs << 4) + ip);
        // After HLT, IP points just past its opcode F4h, hence at - 1. The upper bound keeps that
        // read inside the image, since FFFF:FFFF would give 10FFEFh.
        std::string why = e.stopped             ? e.reason
                          : result != UC_ERR_OK ? std::string(uc_strerror(result))
                          : at > 0 && at <= RealModeMemory::size && e.image[at - 1] == 0xF4
                              ? std::string("HLT")
                              : "no far return within " + std::to_string(budget_) + " instructions";
        // Must follow the building of why, because e refers to the engine destroyed here.
        closeEngine();
        raiseError(err::illegalFunctionCall, positionCall, "companion routine stopped: " + why);
    }

    for (uint32_t page = 0; page < pageCount; ++page) {
        uint32_t at = page * pageSize;
        if (std::memcmp(e.image + at, memory.data() + at, pageSize) != 0)
            std::memcpy(memory.data() + at, e.image + at, pageSize);
    }
}

}  // namespace tav
