#include "subsystems/posdb/price_format.h"

namespace tav {

std::string formatPrice(std::string_view storedPrice) {
    const size_t n = storedPrice.size();
    if (n == 0) return ".00";
    if (n == 1) return ".0" + std::string(storedPrice);
    if (n == 2) return "." + std::string(storedPrice);
    return "$" + std::string(storedPrice.substr(0, n - 2)) + "." + std::string(storedPrice.substr(n - 2));
}

}  // namespace tav
