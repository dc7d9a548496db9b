#pragma once
#include <string>
#include <string_view>

namespace tav {

// A stored price in cents (0 to 8 characters, leading spaces already removed)
// as shown and printed: "" -> ".00", "5" -> ".05", "50" -> ".50",
// "150" -> "$1.50". The characters are split by position only.
std::string formatPrice(std::string_view storedPrice);

}  // namespace tav
