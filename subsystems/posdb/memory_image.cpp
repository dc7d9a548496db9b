/*
 * Copies the data part of a memory-image file into the real-mode memory. The header is checked
 * first, then the room in memory, and only then is the data read, straight to its final place.
 * Each failed check raises its own error, so the order of the checks decides which one a damaged
 * file gives.
 */
#include "subsystems/posdb/memory_image.h"

#include "base/program_error.h"
#include "subsystems/posdb/companion_layout.h"

namespace tav {
namespace {

// Reads exactly `count` bytes unless the file ends first; returns how many.
size_t readFully(InputFile& file, uint8_t* buffer, size_t count) {
    size_t got = 0;
    while (got < count) {
        // One read may return fewer bytes than asked for; only 0 means the end.
        size_t n = file.read(buffer + got, count - got);
        if (n == 0) break;
        got += n;
    }
    return got;
}

}  // namespace

void loadMemoryImage(FileSystem& files, const std::string& name, RealModeMemory& memory, uint32_t address) {
    std::unique_ptr<InputFile> file = files.openForReading(name);
    if (!file) raiseError(err::fileNotFound, pos::imageOpen, name + ": not found");
    uint8_t header[companion::memoryImageHeaderBytes] = {};
    const size_t got = readFully(*file, header, sizeof header);
    // Tested before the length, so a short file of another kind is reported by its mark. An empty
    // file falls through to the next check.
    if (got >= 1 && header[0] != companion::memoryImageMark)
        raiseError(err::badFileMode, pos::imageMark,
                   name + ": not a memory-image file (first byte " + std::to_string(header[0]) + ")");
    if (got < sizeof header)
        raiseError(err::inputPastEnd, pos::imageHeader, name + ": the file ends inside its header");
    // Low byte first: header bytes 0 and 250 give 250 * 256 = 64000.
    const uint32_t length = header[5] | (header[6] << 8);
    // The address is compared first because the unsigned subtraction would wrap for an address
    // past the end.
    if (address > RealModeMemory::size || length > RealModeMemory::size - address)
        raiseError(err::outOfMemory, pos::imageFit,
                   name + ": " + std::to_string(length) + " bytes at " + std::to_string(address) +
                       " run past the end of memory");
    // When the file is short, the bytes read so far are already in memory as the error is raised.
    if (readFully(*file, memory.data() + address, length) < length)
        raiseError(err::inputPastEnd, pos::imageData,
                   name + ": the file ends before its " + std::to_string(length) + " bytes of data");
}

}  // namespace tav
