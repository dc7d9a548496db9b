// The companion search routine in the sandbox: a lookup through all 11,999
// slots without a match (the slowest lookup there is), a lookup that matches
// in slot 1, and the creation of the engine.
#include <benchmark/benchmark.h>

#include <string>

#include "asm/companion_routines.h"
#include "platform/linux/unicorn_far_caller.h"
#include "subsystems/posdb/product_lookup.h"

namespace tav {
namespace {

RealModeMemory& fullIndex() {
    static RealModeMemory memory = [] {
        RealModeMemory m;
        for (uint32_t a = 0x60000; a < 0x90000; ++a) m.write(a, ' ');
        for (int slot = 1; slot <= 11999; ++slot) {
            const std::string code = "P" + std::to_string(100000 + slot);
            const uint32_t at =
                0x60000 + 0x10000 * static_cast<uint32_t>(slot / 4000) + 16 * static_cast<uint32_t>(slot % 4000);
            for (size_t i = 0; i < code.size(); ++i)
                m.write(at + static_cast<uint32_t>(i), static_cast<uint8_t>(code[i]));
        }
        m.write(0x8FA00, 11);
        const auto image = companion::searchRoutineImage(companion::SlotCoding::plain);
        for (size_t i = 7; i < image.size(); ++i) m.write(0x5FE00 + static_cast<uint32_t>(i - 7), image[i]);
        return m;
    }();
    return memory;
}

void lookup(benchmark::State& state, const char* code, uint32_t expected) {
    RealModeMemory& memory = fullIndex();
    UnicornFarCaller caller;
    caller.prepare();
    findProductRecord(memory, caller, code);  // translates the routine once
    for (auto _ : state) {
        const uint32_t record = findProductRecord(memory, caller, code);
        if (record != expected) state.SkipWithError("wrong record");
        benchmark::DoNotOptimize(record);
    }
}

void BM_LookupNoMatch11999Slots(benchmark::State& state) { lookup(state, "NOSUCHCODE", 0); }
void BM_LookupMatchInSlot1(benchmark::State& state) { lookup(state, "P100001", 1); }
void BM_LookupMatchInSlot11999(benchmark::State& state) { lookup(state, "P111999", 11999); }

void BM_EngineCreation(benchmark::State& state) {
    for (auto _ : state) {
        UnicornFarCaller caller;
        caller.prepare();
        benchmark::DoNotOptimize(caller.enginesBuilt());
    }
}

BENCHMARK(BM_LookupNoMatch11999Slots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupMatchInSlot1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupMatchInSlot11999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineCreation)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tav

BENCHMARK_MAIN();
