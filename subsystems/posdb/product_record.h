#pragma once
// One 71-byte record of the product file, as its seven fixed-width fields.
#include <array>
#include <string>

namespace tav {

struct ProductRecord {
    std::string recordDescription;      // 25 bytes
    std::string recordPrice;            // 8 bytes: the price in cents, maybe with leading spaces
    std::array<std::string, 4> unused;  // 9 bytes each, not used by this system
    std::string recordStatus;           // 2 bytes: "0L" when the product exists

    bool exists() const { return recordStatus == "0L"; }
};

}  // namespace tav
