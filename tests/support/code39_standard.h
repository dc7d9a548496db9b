#pragma once
// The Code 39 character set as ISO/IEC 16388 publishes it: for each of the
// 44 characters its five bars B1..B5 and four spaces S1..S4, "1" wide and
// "0" narrow. Tests build their expectations from it, not from the program.
#include <array>
#include <string>

namespace tav::test {

struct Code39Character {
    char character;
    const char* bars;    // B1..B5
    const char* spaces;  // S1..S4
};

// clang-format off
inline constexpr std::array<Code39Character, 44> code39Standard{{
    {'1', "10001", "0100"}, {'2', "01001", "0100"}, {'3', "11000", "0100"}, {'4', "00101", "0100"},
    {'5', "10100", "0100"}, {'6', "01100", "0100"}, {'7', "00011", "0100"}, {'8', "10010", "0100"},
    {'9', "01010", "0100"}, {'0', "00110", "0100"},
    {'A', "10001", "0010"}, {'B', "01001", "0010"}, {'C', "11000", "0010"}, {'D', "00101", "0010"},
    {'E', "10100", "0010"}, {'F', "01100", "0010"}, {'G', "00011", "0010"}, {'H', "10010", "0010"},
    {'I', "01010", "0010"}, {'J', "00110", "0010"},
    {'K', "10001", "0001"}, {'L', "01001", "0001"}, {'M', "11000", "0001"}, {'N', "00101", "0001"},
    {'O', "10100", "0001"}, {'P', "01100", "0001"}, {'Q', "00011", "0001"}, {'R', "10010", "0001"},
    {'S', "01010", "0001"}, {'T', "00110", "0001"},
    {'U', "10001", "1000"}, {'V', "01001", "1000"}, {'W', "11000", "1000"}, {'X', "00101", "1000"},
    {'Y', "10100", "1000"}, {'Z', "01100", "1000"}, {'-', "00011", "1000"}, {'.', "10010", "1000"},
    {' ', "01010", "1000"}, {'*', "00110", "1000"},
    {'$', "00000", "1110"}, {'/', "00000", "1101"}, {'+', "00000", "1011"}, {'%', "00000", "0111"},
}};
// clang-format on

// The nine elements of a character in the order they print, B1 S1 B2 ... B5.
// A character outside the set is a fault of the test (it throws).
std::string elementsOf(char character);

}  // namespace tav::test
