#pragma once
// A found product's description and price as the database flow shows them
// and prints them: the description without its leading blanks (its trailing
// ones kept, so a 25-character field stays 25 wide), the stored price without
// its leading blanks through formatPrice; and the label's text line by the
// option menus' text mode.
#include <string>

#include "subsystems/labels/label_options.h"
#include "subsystems/posdb/product_record.h"

namespace tav {

struct ProductText {
    std::string description;  // code page 437
    std::string price;        // formatted: "$19.95", ".05"
};

ProductText productText(const ProductRecord& record);

// The line the flow shows under the code: the description, four blanks and
// the price.
std::string shownProductLine(const ProductText& product);

// The label's text line: nothing, the description, the price, or the
// description, three blanks and the price.
std::string composeTextLine(TextMode mode, const ProductText& product);

}  // namespace tav
