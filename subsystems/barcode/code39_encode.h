#pragma once
// The check of a framed product code against the Code 39 character set, made
// at print time, and its bar pattern.
#include <cstdint>
#include <string>
#include <string_view>

#include "subsystems/barcode/code39_table.h"

namespace tav {

struct EncodeResult {
    enum class Outcome { encoded, illegalCharacter };
    Outcome outcome = Outcome::encoded;
    std::string barPattern;        // encoded: 10 elements per character of the code
    uint8_t illegalCharacter = 0;  // illegalCharacter: the first character refused

    bool encoded() const { return outcome == Outcome::encoded; }
};

// Folds lower-case letters to upper case and appends each character's table
// entry; stops at the first character that Code 39 cannot encode.
EncodeResult encodeProductCode(std::string_view framedCode, const Code39Table& table);

}  // namespace tav
