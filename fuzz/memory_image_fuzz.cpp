// The memory-image loader over any file content, at any address, and the
// loading of the whole product index from any five files.
//
// Input: a mode byte, then
//   mode bit 0 clear (one image): a 3-byte address (bit 1 of the mode: counted
//     back from the end of memory), then the file; bit 2: no file at all;
//     bit 3: opening it fails with error 75.
//   mode bit 0 set (the index): a 3-byte memory top, then a presence byte and
//     five files (16-bit length, bytes) in the order PROCODE1..3, SYS11, SYS12.
// Loading must either succeed with exactly the header's length of data at the
// address, or raise one of the loader's documented errors; no byte of memory
// outside the data's place may change.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/program_error.h"
#include "fuzz/filled_memory.h"
#include "fuzz/fuzz_input.h"
#include "platform/headless/headless_platform.h"
#include "subsystems/posdb/companion_layout.h"
#include "subsystems/posdb/memory_image.h"
#include "subsystems/posdb/product_database.h"

namespace {

using namespace tav;

using fuzz::allUntouched;
using fuzz::untouched;

int errorOf(auto&& action) {
    try {
        action();
    } catch (const ProgramError& e) {
        return e.errorNumber;
    }
    return 0;
}

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

void oneImage(fuzz::FuzzInput& in, uint8_t mode) {
    const uint32_t raw = static_cast<uint32_t>(in.number(3));
    const uint32_t address = (mode & 2) ? RealModeMemory::size - (raw & 0xFFFF) : raw;
    const std::vector<uint8_t> file = bytesOf(in.rest());
    const bool missing = mode & 4;
    const bool refused = mode & 8;

    HeadlessFileSystem files;
    if (!missing) files.files["IMAGE.BIN"] = file;
    if (refused) files.openErrors["IMAGE.BIN"] = err::accessDenied;
    RealModeMemory& memory = fuzz::filledMemory();
    const int error = errorOf([&] { loadMemoryImage(files, "IMAGE.BIN", memory, address); });

    // What the format says must happen.
    const uint32_t length = file.size() >= 7 ? file[5] | (file[6] << 8) : 0;
    const size_t data = file.size() >= 7 ? file.size() - 7 : 0;
    int expected = 0;
    if (refused)
        expected = err::accessDenied;
    else if (missing)
        expected = err::fileNotFound;
    else if (!file.empty() && file[0] != companion::memoryImageMark)
        expected = err::badFileMode;
    else if (file.size() < 7)
        expected = err::inputPastEnd;
    else if (address > RealModeMemory::size || length > RealModeMemory::size - address)
        expected = err::outOfMemory;
    else if (data < length)
        expected = err::inputPastEnd;
    FUZZ_CHECK(error == expected);

    // Only [address, address + copied) may have changed, and it holds the data.
    const uint32_t copied = expected == 0 ? length : expected == err::inputPastEnd && file.size() >= 7 ? data : 0;
    const uint32_t from = copied ? address : 0;
    FUZZ_CHECK(allUntouched(memory, 0, from));
    FUZZ_CHECK(allUntouched(memory, from + copied, RealModeMemory::size));
    FUZZ_CHECK(copied == 0 || std::memcmp(memory.data() + from, file.data() + 7, copied) == 0);
    std::memset(memory.data() + from, untouched, copied);
}

void wholeIndex(fuzz::FuzzInput& in) {
    const uint32_t memoryTop = static_cast<uint32_t>(in.number(3));
    const uint8_t present = in.byte();
    const std::array<std::string_view, 5> names = {companion::indexFileNames[0], companion::indexFileNames[1],
                                                   companion::indexFileNames[2], companion::sideRoutineFileName,
                                                   companion::searchRoutineFileName};
    HeadlessFileSystem files;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string content = in.string();
        if (present & (1u << i)) files.files[std::string(names[i])] = bytesOf(content);
    }
    RealModeMemory memory;
    const int error = errorOf([&] { loadProductIndex(files, memoryTop, memory); });
    FUZZ_CHECK(error == 0 || error == err::fileNotFound || error == err::badFileMode || error == err::inputPastEnd ||
               error == err::outOfMemory);

    const bool third = memoryTop >= companion::threeIndexFilesMemoryTop;
    for (const std::string& name : files.opened) FUZZ_CHECK(third || name != companion::indexFileNames[2]);
    if (error == 0) {
        const uint16_t last = companion::indexSegments[third ? 2 : 1];
        FUZZ_CHECK(memory.read(RealModeMemory::linear(last, companion::endMarkerOffset)) == companion::endMarker);
        FUZZ_CHECK(files.opened.size() == (third ? 5u : 4u));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tav::fuzz::FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    if (mode & 1)
        wholeIndex(in);
    else
        oneImage(in, mode);
    return 0;
}
