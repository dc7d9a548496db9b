// The key handed to the search routine and the decoding of its answer.
#include "subsystems/posdb/product_lookup.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tav {
namespace {

constexpr uint32_t keyBuffer = 0x60000;

// A routine that records the key it sees and leaves a fixed answer.
struct AnsweringRoutine : FarCaller {
    std::array<uint8_t, 4> answer{};
    std::string key;
    uint16_t segment = 0, offset = 0;
    void callFar(RealModeMemory& memory, uint16_t s, uint16_t o) override {
        segment = s, offset = o;
        key.clear();
        for (uint32_t i = 0; i < 16; ++i) key += static_cast<char>(memory.read(keyBuffer + i));
        for (uint32_t i = 1; i < 4; ++i) memory.write(keyBuffer + i, answer[i]);
    }
};

TEST(FindProductRecord, KeyIsTheCodePaddedWithSpaces) {
    RealModeMemory memory;
    for (uint32_t i = 0; i < 16; ++i) memory.write(keyBuffer + i, 0xEE);  // left over from the index file
    AnsweringRoutine routine;
    findProductRecord(memory, routine, "A");
    EXPECT_EQ(routine.key, "A" + std::string(15, ' '));
    EXPECT_EQ(routine.segment, 0x5000);
    EXPECT_EQ(routine.offset, 0xFE00);
    findProductRecord(memory, routine, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(routine.key, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(memory.read(keyBuffer + 16), 0);  // nothing written past keyBuffer
}

TEST(FindProductRecord, DecodesTheAnswerBytes) {
    const struct {
        uint8_t segmentHigh, offsetLow, offsetHigh;
        uint32_t record;
    } cases[] = {
        {0x60, 0x10, 0x00, 1},    {0x70, 0x00, 0x00, 4000}, {0x80, 0xF0, 0xF9, 11999},
        {0x60, 0x00, 0x00, 0},  // slot 0 is keyBuffer: no product
        {0x00, 0x10, 0x00, 0},    {0x50, 0x10, 0x00, 0},    {0x61, 0x10, 0x00, 0},
        {0x90, 0x10, 0x00, 0},    {0xFF, 0xFF, 0xFF, 0},    {0x60, 0x18, 0x00, 2},  // 1.5 rounds to the even 2
        {0x60, 0x28, 0x00, 2},                                                      // 2.5 rounds to the even 2
        {0x60, 0x17, 0x00, 1},    {0x60, 0x19, 0x00, 2},    {0x70, 0x10, 0x00, 4001},
        {0x60, 0xF0, 0xF9, 3999},
    };
    RealModeMemory memory;
    AnsweringRoutine routine;
    for (const auto& c : cases) {
        routine.answer = {0, c.segmentHigh, c.offsetLow, c.offsetHigh};
        EXPECT_EQ(findProductRecord(memory, routine, "X"), c.record)
            << std::hex << int(c.segmentHigh) << ":" << int(c.offsetHigh) << int(c.offsetLow);
    }
}

}  // namespace
}  // namespace tav
