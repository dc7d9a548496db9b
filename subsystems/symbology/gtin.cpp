/*
 * Weighs the digits from the right end, so one loop serves every length, and checks a whole code
 * by working out its last digit again.
 */
#include "subsystems/symbology/gtin.h"

#include <cstddef>

namespace tav::symbology {

std::optional<int> gtinCheckDigit(std::string_view withoutCheck) {
    if (withoutCheck.empty()) return std::nullopt;
    int sum = 0;
    for (size_t i = 0; i < withoutCheck.size(); ++i) {
        const char c = withoutCheck[withoutCheck.size() - 1 - i];
        if (c < '0' || c > '9') return std::nullopt;
        sum += (c - '0') * (i % 2 == 0 ? 3 : 1);
    }
    // A sum of 86 gives 4; a sum of 60 gives 10, which the outer % 10 turns into 0.
    return (10 - sum % 10) % 10;
}

bool isValidGtin(std::string_view code) {
    if (code.size() != 13 && code.size() != 12 && code.size() != 8) return false;
    const auto check = gtinCheckDigit(code.substr(0, code.size() - 1));
    return check && code.back() == '0' + *check;
}

}  // namespace tav::symbology
