/*
 * Hands out views of the routine bytes without copying them; any coding but alternate gets the
 * plain search.
 */
#include "asm/companion_routines.h"

#include "asm/routine_bytes.h"

namespace tav::companion {

std::span<const uint8_t> searchRoutineImage(SlotCoding coding) {
    if (coding == SlotCoding::alternate) return searchAlternate;
    return searchPlain;
}

std::span<const uint8_t> sideRoutineImage() { return sideRoutine; }

}  // namespace tav::companion
