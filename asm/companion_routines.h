#pragma once
// The memory-image files of our companion routines, assembled from asm/ at
// build time: the bytes of SYS12.MCH (the search) and SYS11.MCH.
#include <cstdint>
#include <span>

namespace tav::companion {

// How a search routine expects a product code in an index slot.
enum class SlotCoding {
    plain,      // left-aligned, padded with spaces
    alternate,  // right-aligned, padded with zero bytes, every byte XOR A5h
};

std::span<const uint8_t> searchRoutineImage(SlotCoding coding);
std::span<const uint8_t> sideRoutineImage();

}  // namespace tav::companion
