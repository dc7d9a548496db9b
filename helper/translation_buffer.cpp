#include "helper/translation_buffer.h"

#include <cerrno>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tav::searchhelper {
namespace {

void* reserved = nullptr;
size_t reservedBytes = 0;
bool lent = false;  // an engine holds the buffer

void* kernelMap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    const long result = syscall(SYS_mmap, address, length, protection, flags, fd, offset);
    return result == -1 ? MAP_FAILED : reinterpret_cast<void*>(result);
}

// The library's request for its buffer: anywhere, anonymous, executable, of
// exactly the reserved size.
bool asksForTheBuffer(void* address, size_t length, int protection, int flags, int fd) {
    return reserved && !lent && !address && length == reservedBytes && (protection & PROT_EXEC) != 0 &&
           (flags & MAP_ANONYMOUS) != 0 && (flags & MAP_FIXED) == 0 && fd == -1;
}

}  // namespace

bool reserveTranslationBuffer(size_t bytes) {
    if (reserved) return true;
    void* buffer = kernelMap(nullptr, bytes, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED) return false;
    reserved = buffer;
    reservedBytes = bytes;
    return true;
}

bool translationBufferReserved() { return reserved != nullptr; }

}  // namespace tav::searchhelper

using tav::searchhelper::asksForTheBuffer;
using tav::searchhelper::kernelMap;
using tav::searchhelper::lent;
using tav::searchhelper::reserved;
using tav::searchhelper::reservedBytes;

// The C library's mapping calls as the emulator library makes them.
extern "C" void* mmap64(void* address, size_t length, int protection, int flags, int fd, off64_t offset) noexcept {
    if (asksForTheBuffer(address, length, protection, flags, fd)) {
        lent = true;
        return reserved;
    }
    return kernelMap(address, length, protection, flags, fd, offset);
}

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) noexcept {
    return mmap64(address, length, protection, flags, fd, offset);
}

extern "C" int munmap(void* address, size_t length) noexcept {
    if (lent && address == reserved && length == reservedBytes) {
        // Given back: its pages dropped, so the next engine finds it zeroed.
        // The library's guard page stays where the next engine puts it again.
        lent = false;
        return madvise(reserved, reservedBytes, MADV_DONTNEED);
    }
    const auto* from = static_cast<const char*>(address);
    const auto* buffer = static_cast<const char*>(reserved);
    if (reserved && from < buffer + reservedBytes && buffer < from + length) {
        // Unmapped in part: never lent again.
        reserved = nullptr;
        lent = false;
    }
    return static_cast<int>(syscall(SYS_munmap, address, length));
}
