#pragma once
// Finding a product's record number through the companion search routine.
//
// The key goes into keyBuffer (6000h:0000h, slot 0 of the index): the code's
// characters, then spaces up to 16 bytes. The routine at 5000h:FE00h is
// called far; it answers in bytes 1 to 3 of keyBuffer: the high byte of the
// matching slot's segment (60h, 70h or 80h, anything else: no match) and the
// slot's offset in that segment.
#include <cstdint>
#include <string_view>

#include "platform/devices.h"

namespace tav {

// The record number for a code, 0 when there is no product.
uint32_t findProductRecord(RealModeMemory& memory, FarCaller& caller, std::string_view productCode);

// The 16 key bytes written into keyBuffer before the call.
void writeSearchKey(RealModeMemory& memory, std::string_view productCode);

// The record number for the routine's answer: the segment's high byte and the
// slot's offset. Segment 60h counts from 0, 70h from 64000, 80h from 128000;
// the slot number is rounded to the nearest whole number, halves to even.
uint32_t recordNumberForAnswer(uint8_t segmentHighByte, uint16_t offset);

}  // namespace tav
