#include "subsystems/posdb/price_format.h"

namespace tav {

std::string formatPrice(std::string_view storedPrice) {
    // Dollars only when there are any: "" is .00, "5" is .05, "95" is .95.
    const size_t n = storedPrice.size();
    std::string price;
    if (n > 2) (price += '$') += storedPrice.substr(0, n - 2);
    price += '.';
    if (n < 2) price.append(2 - n, '0');
    price += storedPrice.substr(n > 2 ? n - 2 : 0);
    return price;
}

}  // namespace tav
