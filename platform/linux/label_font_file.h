#pragma once
// Reading the labels' typeface (DejaVu Sans, from Debian's fonts-dejavu-core)
// for the label layout, which takes the font's bytes and reads no file.
#include <cstdint>
#include <string>
#include <vector>

namespace tav {

inline constexpr const char* labelFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FontBytes {
    std::vector<uint8_t> bytes;
    std::string problem;  // empty when read: else the path and the cause
};

FontBytes readLabelFont(const std::string& path = labelFontPath);

}  // namespace tav
