#pragma once
// Label streams as the label program prints them, built here byte for byte
// from the printer protocol (Code 39 patterns, sizes 1 to 5, the label
// layout), so that the preview's tests stand apart from the label program.
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tav::preview::testing_labels {

using Bytes = std::vector<std::uint8_t>;

// Code 39 characters: nine elements (bar, space, ... bar), 1 = wide.
inline const std::map<char, std::string> kCode39 = {
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
    {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
    {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
    {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
    {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
    {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
    {'Z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'*', "010010100"},
    {'$', "010101000"}, {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"}};

struct Geometry {
    int barLines, narrowDots, wideDots, spaceExtraDots;
};
inline const Geometry kSizes[6] = {{}, {5, 1, 3, 1}, {5, 1, 4, 2}, {5, 2, 5, 1}, {7, 2, 6, 2}, {8, 2, 8, 2}};

// The widest code the keyboard flow takes at the largest size fills 20.4 inches.
inline const std::string kWidestCode = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-. $/+%ABCDEF";

inline std::string framed(std::string code) {
    if (code.front() != '*') code.insert(code.begin(), '*');
    if (code.back() != '*') code.push_back('*');
    return code;
}

inline Bytes barCodeColumns(const std::string& framedCode, const Geometry& g) {
    Bytes columns;
    for (char c : framedCode) {
        const std::string elements = kCode39.at(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))) + "0";
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const bool bar = i % 2 == 0;
            const int width = (elements[i] == '1' ? g.wideDots : g.narrowDots) + (bar ? 0 : g.spaceExtraDots);
            columns.insert(columns.end(), static_cast<std::size_t>(width), bar ? 255 : 0);
        }
    }
    return columns;
}

// One bar-coded print run: `count` labels of `code` with `textLine`.
inline Bytes labelRun(const std::string& code, std::string textLine, int size, int count) {
    const Geometry& g = kSizes[size];
    const Bytes columns = barCodeColumns(framed(code), g);
    if (textLine.empty()) textLine = "  ";
    auto add = [](Bytes& out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); };
    Bytes out;
    for (int label = 0; label < count; ++label) {
        add(out, {27, 51, 28});
        out.insert(out.end(), textLine.begin(), textLine.end());
        add(out, {13, 10, 27, 51, 22});
        for (int strip = 0; strip < g.barLines; ++strip) {
            add(out, {27, 42, 1, static_cast<std::uint8_t>(columns.size() % 256),
                      static_cast<std::uint8_t>(columns.size() / 256)});
            out.insert(out.end(), columns.begin(), columns.end());
            add(out, {13, 10});
        }
        add(out, {27, 51, 4, 32, 13, 10, 27, 51, 74});
        out.insert(out.end(), code.begin(), code.end());
        add(out, {13, 10});
    }
    add(out, {27, 50});
    return out;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace tav::preview::testing_labels
