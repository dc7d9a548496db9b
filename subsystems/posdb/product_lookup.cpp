/*
 * Finds a record number by writing a key into slot 0, calling the search routine and decoding the
 * answer left in the same slot. The answer overlays part of the key, so the key must be written
 * again before each call.
 */
#include "subsystems/posdb/product_lookup.h"

#include "subsystems/posdb/companion_layout.h"

namespace tav {

void writeSearchKey(RealModeMemory& memory, std::string_view productCode) {
    const uint32_t key = RealModeMemory::linear(companion::keyBufferSegment, 0);
    // Characters past the 16th are dropped, so longer codes are searched by their first 16.
    for (uint32_t i = 0; i < companion::slotBytes; ++i)
        memory.write(key + i, i < productCode.size() ? static_cast<uint8_t>(productCode[i]) : ' ');
}

uint32_t findProductRecord(RealModeMemory& memory, FarCaller& caller, std::string_view productCode) {
    writeSearchKey(memory, productCode);
    caller.callFar(memory, companion::routineSegment, companion::searchRoutineOffset);
    const uint32_t key = RealModeMemory::linear(companion::keyBufferSegment, 0);
    const uint16_t offset = static_cast<uint16_t>(memory.read(key + 2) | (memory.read(key + 3) << 8));
    return recordNumberForAnswer(memory.read(key + 1), offset);
}

uint32_t recordNumberForAnswer(uint8_t segmentHighByte, uint16_t offset) {
    uint32_t base;
    switch (segmentHighByte) {
    case 0x60: base = 0; break;
    // One index file spans 4000 slots of 16 bytes, or 64000. Segment 70h with offset 32 gives
    // 64032 / 16 = record 4002.
    case 0x70: base = 64000; break;
    case 0x80: base = 128000; break;
    default: return 0;
    }
    const uint32_t total = base + offset;
    uint32_t slot = total / 16;
    const uint32_t rest = total % 16;
    // Offset 24 is slot 1.5 and goes up to 2; offset 40 is slot 2.5 and stays at 2.
    if (rest > 8 || (rest == 8 && slot % 2 == 1)) ++slot;
    return slot;
}

}  // namespace tav
