/*
 * Turns a raw record into display text, and that text into the line shown or printed.
 */
#include "subsystems/posdb/product_text.h"

#include "subsystems/labels/text_trim.h"
#include "subsystems/posdb/price_format.h"

namespace tav {

ProductText productText(const ProductRecord& record) {
    // The blanks must go before formatPrice, which splits by position: "     150" becomes "150"
    // and then "$1.50".
    return {withoutLeadingSpaces(record.recordDescription), formatPrice(withoutLeadingSpaces(record.recordPrice))};
}

std::string shownProductLine(const ProductText& product) { return product.description + "    " + product.price; }

std::string composeTextLine(TextMode mode, const ProductText& product) {
    switch (mode) {
    // planLabelRun replaces an empty text line with two spaces.
    case TextMode::noText: return {};
    case TextMode::descriptionOnly: return product.description;
    case TextMode::priceOnly: return product.price;
    case TextMode::descriptionAndPrice: break;
    }
    return product.description + "   " + product.price;
}

}  // namespace tav
