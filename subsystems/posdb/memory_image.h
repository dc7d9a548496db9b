#pragma once
// Loading a memory-image file (a 7-byte header: mark 253, the segment and
// offset it was saved from, both ignored, and the data length; then the data)
// into the real-mode memory image at an address this system chooses.
//
// Failures (ProgramError numbers):
//   54  the first byte is not the mark 253 (bad file mode)
//   62  the file ends inside the header or before the data is complete
//   7   the data would run past the end of the 1 MiB image
//   and whatever the file system raises for opening or reading the file.
#include <cstdint>
#include <string>

#include "platform/devices.h"

namespace tav {

void loadMemoryImage(FileSystem& files, const std::string& name, RealModeMemory& memory, uint32_t address);

}  // namespace tav
