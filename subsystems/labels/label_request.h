#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace tav {

// What the entry screen's two 50-column fields and the 3-digit count hold.
inline constexpr size_t longestProductCode = 50;
inline constexpr size_t longestTextLine = 50;
inline constexpr int mostLabels = 999;

// The labels of one run, as entered.
struct LabelRequest {
    std::string productCode;  // 1..50 characters (1..16 in the database flow)
    std::string textLine;     // the one text line printed on each label
    int16_t labelCount = 1;   // 1..999
};

}  // namespace tav
