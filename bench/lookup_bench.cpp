// The companion search routine: a whole lookup through the search helper
// (the program's way) through all 11,999 slots without a match (the slowest
// lookup there is), and matching in slot 1 and in slot 11,999; the same
// lookups back to back, each waiting for the fresh engine the helper builds
// after every answer; the emulator alone in this process; the creation of an
// engine; the start of a helper with its first lookup; and the first lookup
// of a session as the program makes it: the helper started as the database
// flow loads the files (prepare), the user typing the code meanwhile.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "asm/companion_routines.h"
#include "helper/unicorn_far_caller.h"
#include "platform/linux/sandboxed_far_caller.h"
#include "subsystems/posdb/product_lookup.h"

namespace tav {
namespace {

RealModeMemory& fullIndex() {
    static RealModeMemory memory = [] {
        RealModeMemory m;
        for (uint32_t a = 0x60000; a < 0x90000; ++a) m.write(a, ' ');
        for (int slot = 1; slot <= 11999; ++slot) {
            const std::string number = std::to_string(100000 + slot);
            const std::string code = "P" + number;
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

SearchHelperOptions helper() { return {{TAVOMIRE_SEARCH_HELPER}}; }

void check(benchmark::State& state, uint32_t record, uint32_t expected) {
    if (record != expected) state.SkipWithError("wrong record");
    benchmark::DoNotOptimize(record);
}

// As a user meets it: between two lookups (a key press apart at the least)
// the helper has built the next engine; the pause is not timed.
void lookupThroughHelper(benchmark::State& state, const char* code, uint32_t expected) {
    RealModeMemory& memory = fullIndex();
    SandboxedFarCaller caller(helper());
    findProductRecord(memory, caller, code);  // starts the helper
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.ResumeTiming();
        check(state, findProductRecord(memory, caller, code), expected);
    }
}

void BM_HelperLookupNoMatch11999Slots(benchmark::State& state) { lookupThroughHelper(state, "NOSUCHCODE", 0); }
void BM_HelperLookupMatchInSlot1(benchmark::State& state) { lookupThroughHelper(state, "P100001", 1); }
void BM_HelperLookupMatchInSlot11999(benchmark::State& state) { lookupThroughHelper(state, "P111999", 11999); }

void BM_HelperLookupNoMatchBackToBack(benchmark::State& state) {
    RealModeMemory& memory = fullIndex();
    SandboxedFarCaller caller(helper());
    findProductRecord(memory, caller, "NOSUCHCODE");
    for (auto _ : state) check(state, findProductRecord(memory, caller, "NOSUCHCODE"), 0);
}

void BM_HelperStartAndFirstLookup(benchmark::State& state) {
    RealModeMemory& memory = fullIndex();
    for (auto _ : state) {
        SandboxedFarCaller caller(helper());
        check(state, findProductRecord(memory, caller, "P100001"), 1);
    }
}

// The helper started ahead, as the database flow starts it when it loads the
// files; the lookup comes 50 ms later (a scanned code, or a fast typist's).
// Goal: within 2x a lookup of a running helper (BM_HelperLookupMatchInSlot1).
void BM_FirstLookupOfAHelperStartedAhead(benchmark::State& state) {
    RealModeMemory& memory = fullIndex();
    for (auto _ : state) {
        state.PauseTiming();
        auto caller = std::make_unique<SandboxedFarCaller>(helper());
        caller->prepare(memory);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state.ResumeTiming();
        check(state, findProductRecord(memory, *caller, "P100001"), 1);
        state.PauseTiming();
        caller.reset();
        state.ResumeTiming();
    }
}

// The emulator in this process, its engine built beforehand.
void BM_EmulatorLookupNoMatch11999Slots(benchmark::State& state) {
    RealModeMemory& memory = fullIndex();
    UnicornFarCaller caller;
    for (auto _ : state) {
        state.PauseTiming();
        caller.prepare();
        state.ResumeTiming();
        check(state, findProductRecord(memory, caller, "NOSUCHCODE"), 0);
    }
}

void BM_EngineCreation(benchmark::State& state) {
    for (auto _ : state) {
        UnicornFarCaller caller;
        caller.prepare();
        benchmark::DoNotOptimize(caller.enginesBuilt());
    }
}

BENCHMARK(BM_HelperLookupNoMatch11999Slots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HelperLookupMatchInSlot1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HelperLookupMatchInSlot11999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HelperLookupNoMatchBackToBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HelperStartAndFirstLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLookupOfAHelperStartedAhead)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_EmulatorLookupNoMatch11999Slots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineCreation)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tav

BENCHMARK_MAIN();
