#pragma once
#include <cstdint>
#include <string>

namespace tav {

// The labels of one run, as entered.
struct LabelRequest {
    std::string productCode;  // 1..50 characters (1..16 in the database flow)
    std::string textLine;     // the one text line printed on each label
    int16_t labelCount = 1;   // 1..999
};

}  // namespace tav
