#pragma once
// The check digit of a GTIN (EAN-13, UPC-A, EAN-8): weights 3 and 1 from
// the right, the digit left of the check digit weighing 3; the check digit
// brings the sum to a multiple of 10.
#include <optional>
#include <string_view>

namespace tav::symbology {

// The check digit the digits before it ask for; nothing when `withoutCheck`
// is empty or holds anything but digits.
std::optional<int> gtinCheckDigit(std::string_view withoutCheck);

// 13, 12 or 8 digits whose last one is the check digit the others ask for.
bool isValidGtin(std::string_view code);

}  // namespace tav::symbology
