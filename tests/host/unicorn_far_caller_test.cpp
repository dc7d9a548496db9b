// The far call in the emulator: our search routine answers from the index in
// the memory image, and code that does anything but compute and return far
// ends the call with error 5, quickly, leaving the caller able to call again.
// Every call has an engine of its own.
#include "helper/unicorn_far_caller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/companion_routines.h"
#include "base/program_error.h"
#include "tests/host/routine_fixtures.h"

// The emulator library keeps a small bitmap of a code page that the emulated
// code writes to and does not free it when the engine closes; only the
// failure cases here, whose code overwrites itself, make it. Not our leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libunicorn.so\n"; }

namespace tav {
namespace {

using test::answerIn;
using test::assemble;
using test::entry;
using test::keyBuffer;
using test::place;
using test::placeSearchRoutine;
using test::prepareIndex;

TEST(SearchRoutine, FindsSlotsInEveryIndexFileOrStopsAtTheMarker) {
    const struct {
        int files, slot;
        const char* code;
        const char* key;
        uint8_t segmentHigh;  // 0: no match
        uint16_t offset;
    } cases[] = {
        {3, 1, "A", "A", 0x60, 0x0010},
        {3, 4000, "B-4000", "B-4000", 0x70, 0x0000},
        {3, 11999, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", 0x80, 0xF9F0},
        {3, 5, "AB", "A", 0, 0},  // all 16 bytes must match
        {3, 5, "A", "AB", 0, 0},
        {2, 8001, "THIRD", "THIRD", 0, 0},  // two files: the marker at 7000h:FA00h ends the search
        {2, 7999, "SECOND", "SECOND", 0x70, 0xF9F0},
        {3, 11999, "LAST", "NONE", 0, 0},  // a full scan without a match
    };
    UnicornFarCaller caller;
    RealModeMemory memory;
    placeSearchRoutine(memory);
    for (const auto& c : cases) {
        prepareIndex(memory, c.files, c.slot, c.code, c.key);
        caller.callFar(memory, 0x5000, 0xFE00);
        const test::Answer a = answerIn(memory);
        EXPECT_EQ(a.segmentHigh, c.segmentHigh) << c.code << " in slot " << c.slot;
        if (c.segmentHigh) {
            EXPECT_EQ(a.offset, c.offset) << c.code;
        }
    }
    EXPECT_EQ(caller.enginesBuilt(), static_cast<int>(std::size(cases)));
}

TEST(SearchRoutine, ThreeFilesAndNoMarkerAfterTheThirdStillStop) {
    UnicornFarCaller caller;
    RealModeMemory memory;
    placeSearchRoutine(memory);
    prepareIndex(memory, 3, 100, "X", "NOWHERE");
    memory.write(0x8FA00, 0);  // no marker at all: the routine never goes past 8000h
    place(memory, 0x90000,
          std::vector<uint8_t>{'N', 'O', 'W', 'H', 'E', 'R', 'E', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    caller.callFar(memory, 0x5000, 0xFE00);
    EXPECT_EQ(answerIn(memory).segmentHigh, 0);
}

TEST(SearchRoutine, TheAlternateCodingFindsItsOwnSlots) {
    UnicornFarCaller caller;
    RealModeMemory memory;
    placeSearchRoutine(memory, companion::SlotCoding::alternate);
    prepareIndex(memory, 3, 2, "NONE", "AB");
    // "AB" right-aligned after zero bytes, every byte XOR A5h, in slot 9000.
    std::vector<uint8_t> slot(16, 0xA5);
    slot[14] = 'A' ^ 0xA5, slot[15] = 'B' ^ 0xA5;
    place(memory, 0x80000 + 16 * 1000, slot);
    caller.callFar(memory, 0x5000, 0xFE00);
    EXPECT_EQ(answerIn(memory).segmentHigh, 0x80);
    EXPECT_EQ(answerIn(memory).offset, 16 * 1000);
}

TEST(FarCall, RegistersAndStackAreTheRoutinesOwnAndMemoryWritesComeBack) {
    UnicornFarCaller caller;
    RealModeMemory memory;
    place(memory, entry,
          assemble("mov ax, 7000h\nmov es, ax\nmov byte [es:1234h], 42\n"
                   "mov bx, sp\nmov sp, 100h\npush ax\npop ax\nmov sp, bx\nretf"));
    caller.callFar(memory, 0x5000, 0xFE00);
    EXPECT_EQ(memory.read(0x71234), 42);
}

TEST(FarCall, NewlyLoadedCodeIsWhatRuns) {
    UnicornFarCaller caller;
    RealModeMemory memory;
    for (int value : {1, 2, 3}) {
        place(memory, entry, assemble("mov ax, 6000h\nmov ds, ax\nmov byte [1], " + std::to_string(value) + "\nretf"));
        caller.callFar(memory, 0x5000, 0xFE00);
        EXPECT_EQ(memory.read(keyBuffer + 1), value);
    }
}

TEST(FarCall, EverythingButAFarReturnFailsWithError5) {
    const struct {
        const char* name;
        const char* source;
    } cases[] = {
        {"endless loop", "here: jmp here"},
        {"INT 21h", "mov ah, 4Ch\nint 21h\nretf"},
        {"INT 3", "int3\nretf"},
        {"divide error", "xor cx, cx\ndiv cx\nretf"},
        {"OUT", "mov al, 0FFh\nout 61h, al\nretf"},
        {"IN", "in al, 60h\nretf"},
        {"HLT", "hlt\nretf"},
        {"jump into unmapped space", "jmp 0FFFFh:0010h"},
        {"read past 1 MiB", "mov ax, 0FFFFh\nmov ds, ax\nmov al, [0020h]\nretf"},
        {"write past 1 MiB", "mov ax, 0FFFFh\nmov ds, ax\nmov byte [0FFF0h], 1\nretf"},
        {"invalid opcode", "ud2\nretf"},
        {"near return", "ret"},
        {"far return elsewhere", "add sp, 4\npush word 6000h\npush word 0\nretf"},
        {"running off the end of the code", "nop"},
    };
    UnicornFarCaller caller(500000);  // ample for these routines; a smaller budget keeps the test quick
    RealModeMemory memory;
    for (const auto& c : cases) {
        place(memory, entry, std::vector<uint8_t>(256, 0xFF));
        place(memory, entry, assemble(std::string("mov ax, 6000h\nmov es, ax\nmov byte [es:5], 77\n") + c.source));
        memory.write(keyBuffer + 5, 0);
        int error = 0;
        try {
            caller.callFar(memory, 0x5000, 0xFE00);
        } catch (const ProgramError& e) {
            error = e.errorNumber;
        }
        EXPECT_EQ(error, 5) << c.name;
        EXPECT_EQ(memory.read(keyBuffer + 5), 0) << c.name << ": a failed call leaves the memory image as it was";
    }
    EXPECT_GE(caller.enginesBuilt(), static_cast<int>(std::size(cases)));
    // And the caller still works.
    place(memory, entry, assemble("mov ax, 6000h\nmov ds, ax\nmov byte [1], 9\nretf"));
    caller.callFar(memory, 0x5000, 0xFE00);
    EXPECT_EQ(memory.read(keyBuffer + 1), 9);
}

}  // namespace
}  // namespace tav
