#pragma once
// Where the companion point-of-sale files live and where their images go in
// the real-mode memory image. Shared by the label program (which only reads
// them) and by the tool that writes sample sets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tav::companion {

inline constexpr std::string_view productFileName = "DATABASE.QAR";
inline constexpr std::array<std::string_view, 3> indexFileNames = {"PROCODE1.QAR", "PROCODE2.QAR", "PROCODE3.QAR"};
inline constexpr std::array<uint16_t, 3> indexSegments = {0x6000, 0x7000, 0x8000};
inline constexpr std::string_view sideRoutineFileName = "SYS11.MCH";
inline constexpr std::string_view searchRoutineFileName = "SYS12.MCH";

inline constexpr uint16_t routineSegment = 0x5000;
inline constexpr uint16_t sideRoutineOffset = 0xFF00;
inline constexpr uint16_t searchRoutineOffset = 0xFE00;  // the entry of the search routine
inline constexpr size_t routineAreaBytes = 256;

inline constexpr size_t slotBytes = 16;
inline constexpr int slotsPerIndexFile = 4000;
inline constexpr int maxProducts = 3 * slotsPerIndexFile - 1;  // slot 0 is the key buffer
inline constexpr uint16_t endMarkerOffset = 0xFA00;            // the first byte after a file's 4000 slots
inline constexpr uint8_t endMarker = 11;
// The index holds the third file only when the memory top reaches this address.
inline constexpr uint32_t threeIndexFilesMemoryTop = 550000;

inline constexpr uint16_t keyBufferSegment = 0x6000;  // slot 0: key in, answer out

// The 7-byte header of a memory-image file.
inline constexpr uint8_t memoryImageMark = 253;
inline constexpr size_t memoryImageHeaderBytes = 7;

// The product file: 71-byte records, numbered from 1.
inline constexpr size_t recordBytes = 71;
inline constexpr size_t descriptionWidth = 25, priceWidth = 8, unusedWidth = 9, statusWidth = 2;
inline constexpr std::string_view existingStatus = "0L";

}  // namespace tav::companion
