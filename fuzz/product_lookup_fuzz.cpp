// Finding a product's record: the key written for any code and the decoding
// of any answer the search routine can leave in keyBuffer.
//
// Input: three answer bytes (segment high byte, offset low, offset high),
// then the product code. The routine is a stand-in that checks the key and
// writes the answer. The key must be the code's first 16 bytes padded with
// spaces; the record number must be the slot (base + offset) / 16 rounded to
// the nearest, halves to even, for the segments 60h, 70h and 80h, else 0; and
// nothing but bytes 0 to 15 of keyBuffer may change.
#include <cfenv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/filled_memory.h"
#include "fuzz/fuzz_input.h"
#include "platform/devices.h"
#include "subsystems/posdb/companion_layout.h"
#include "subsystems/posdb/product_lookup.h"

namespace {

using namespace tav;

using fuzz::untouched;
const uint32_t keyAddress = RealModeMemory::linear(companion::keyBufferSegment, 0);

struct AnsweringRoutine : FarCaller {
    std::string code;
    uint8_t answer[3] = {};
    int calls = 0;

    void callFar(RealModeMemory& memory, uint16_t segment, uint16_t offset) override {
        ++calls;
        FUZZ_CHECK(segment == companion::routineSegment && offset == companion::searchRoutineOffset);
        for (uint32_t i = 0; i < companion::slotBytes; ++i) {
            const uint8_t want = i < code.size() ? static_cast<uint8_t>(code[i]) : ' ';
            FUZZ_CHECK(memory.read(keyAddress + i) == want);
        }
        for (uint32_t i = 0; i < 3; ++i) memory.write(keyAddress + 1 + i, answer[i]);
    }
};

uint32_t expectedRecord(uint8_t segmentHighByte, uint16_t offset) {
    double base;
    switch (segmentHighByte) {
    case 0x60: base = 0; break;
    case 0x70: base = 64000; break;
    case 0x80: base = 128000; break;
    default: return 0;
    }
    std::fesetround(FE_TONEAREST);
    return static_cast<uint32_t>(std::nearbyint((base + offset) / 16.0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tav::fuzz::FuzzInput in(data, size);
    AnsweringRoutine routine;
    for (uint8_t& b : routine.answer) b = in.byte();
    routine.code = in.rest();

    RealModeMemory& memory = fuzz::filledMemory();
    const uint32_t record = findProductRecord(memory, routine, routine.code);
    FUZZ_CHECK(routine.calls == 1);
    const uint16_t offset = static_cast<uint16_t>(routine.answer[1] | (routine.answer[2] << 8));
    FUZZ_CHECK(record == expectedRecord(routine.answer[0], offset));
    FUZZ_CHECK(record == recordNumberForAnswer(routine.answer[0], offset));
    FUZZ_CHECK(record <= (128000 + 0xFFFF + 8) / 16);

    FUZZ_CHECK(fuzz::allUntouched(memory, 0, keyAddress));
    FUZZ_CHECK(fuzz::allUntouched(memory, keyAddress + companion::slotBytes, RealModeMemory::size));
    std::memset(memory.data() + keyAddress, untouched, companion::slotBytes);
    return 0;
}
