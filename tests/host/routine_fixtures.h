#pragma once
// What the tests of the far call share: routines assembled by nasm, our
// search routine and an index of blank slots in the memory image, and the
// answer the routine leaves in keyBuffer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "asm/companion_routines.h"
#include "platform/devices.h"

namespace tav::test {

inline constexpr uint32_t entry = 0x5FE00;  // 5000h:FE00h
inline constexpr uint32_t keyBuffer = 0x60000;

// Assembles a 16-bit routine with nasm.
inline std::vector<uint8_t> assemble(const std::string& source) {
    char dir[] = "/tmp/tav-asm-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    const std::string in = std::string(dir) + "/r.asm", out = std::string(dir) + "/r.bin";
    std::ofstream(in) << "bits 16\n" << source << "\n";
    const std::string command = "nasm -f bin -o " + out + " " + in;
    const int status = std::system(command.c_str());
    std::ifstream file(out, std::ios::binary);
    std::vector<uint8_t> code((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    if (status != 0 || code.empty()) throw std::runtime_error("nasm failed on: " + source);
    return code;
}

inline void place(RealModeMemory& memory, uint32_t address, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) memory.write(address + static_cast<uint32_t>(i), bytes[i]);
}

// Our search routine (the data of SYS12.MCH, after its 7-byte header).
inline void placeSearchRoutine(RealModeMemory& memory, companion::SlotCoding coding = companion::SlotCoding::plain) {
    const auto image = companion::searchRoutineImage(coding);
    place(memory, entry, std::vector<uint8_t>(image.begin() + 7, image.end()));
}

// An index of blank slots with `code` in slot `slot`, the end marker after
// the last loaded file, and the key.
inline void prepareIndex(RealModeMemory& memory, int files, int slot, const std::string& code, const std::string& key) {
    for (uint32_t a = keyBuffer; a < 0x90000; ++a) memory.write(a, ' ');
    for (uint32_t seg = 0x6000; seg <= 0x8000; seg += 0x1000) memory.write((seg << 4) + 0xFA00, 0);
    std::string padded = code;
    padded.resize(16, ' ');
    const uint32_t at =
        keyBuffer + 0x10000 * static_cast<uint32_t>(slot / 4000) + 16 * static_cast<uint32_t>(slot % 4000);
    place(memory, at, std::vector<uint8_t>(padded.begin(), padded.end()));
    memory.write(0x60000 + 0x10000 * static_cast<uint32_t>(files - 1) + 0xFA00, 11);
    std::string k = key;
    k.resize(16, ' ');
    place(memory, keyBuffer, std::vector<uint8_t>(k.begin(), k.end()));
}

#ifdef TAVOMIRE_TEST_ROUTINES
// One of the routines of tests/routines, assembled by the build into a
// memory-image file, placed where the loader puts SYS12.MCH.
inline void placeTestRoutine(RealModeMemory& memory, const std::string& name) {
    std::ifstream file(std::string(TAVOMIRE_TEST_ROUTINES) + "/" + name + ".MCH", std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (image.size() <= 7) throw std::runtime_error("no test routine " + name);
    place(memory, entry, std::vector<uint8_t>(image.begin() + 7, image.end()));
}
#endif

struct Answer {
    uint8_t segmentHigh;
    uint16_t offset;
};
inline Answer answerIn(const RealModeMemory& memory) {
    return {memory.read(keyBuffer + 1),
            static_cast<uint16_t>(memory.read(keyBuffer + 2) | (memory.read(keyBuffer + 3) << 8))};
}

}  // namespace tav::test
