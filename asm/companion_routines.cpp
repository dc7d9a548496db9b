#include "asm/companion_routines.h"

#include "asm/routine_bytes.h"

namespace tav::companion {

std::span<const uint8_t> searchRoutineImage(SlotCoding coding) {
    if (coding == SlotCoding::alternate) return search_alternate;
    return search_plain;
}

std::span<const uint8_t> sideRoutineImage() { return side_routine; }

}  // namespace tav::companion
