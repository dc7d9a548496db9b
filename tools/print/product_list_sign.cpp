/*
 * Judges from a line's split fields whether a list is a product list, and words the refusal. Both
 * sign functions return a phrase that productListMessage sets in brackets inside its sentence, or
 * an empty string when the line shows nothing. They go by the form of the fields alone and
 * consider only lines of exactly three.
 */
#include "tools/print/product_list_sign.h"

#include <string_view>

#include "base/message_text.h"
#include "tools/csv/csv_fields.h"

namespace tav::print {

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// More digits than a count has (a price in cents of $10.00 or more), or an
// amount with a decimal point and two decimals, with or without "$".
bool looksLikePrice(std::string_view field) {
    // Four to eight digits: "1995" is taken as a price, while "195" could be a count and is no
    // sign.
    if (allDigits(field)) return field.size() > 3 && field.size() <= 8;
    if (!field.empty() && field.front() == '$') field.remove_prefix(1);
    const size_t point = field.find('.');
    // The first point must have exactly two characters after it: in "19.95" it is at 2, and 2 + 3
    // is the size, 5. ".95" passes too; "$1995" has no point and fails.
    return point != std::string_view::npos && point + 3 == field.size() &&
           (point == 0 || allDigits(field.substr(0, point))) && allDigits(field.substr(point + 1));
}

}  // namespace

std::string productListSign(const std::vector<std::string>& fields, bool firstLine) {
    if (fields.size() != 3) return {};
    if (firstLine && csv::lowered(fields[0]) == "code" && csv::lowered(fields[1]) == "description" &&
        csv::lowered(fields[2]) == "price")
        return "the header code,description,price";
    if (looksLikePrice(fields[2])) return "the price " + quotedForMessage(fields[2]) + " in the third field";
    return {};
}

std::string deliveryProductListSign(const std::vector<std::string>& fields) {
    // Digits in the second field are a count, so 4711,12,195 gives no sign, while 4711,HINGE,195
    // does.
    if (fields.size() != 3 || fields[1].empty() || allDigits(fields[1]) || !allDigits(fields[2]) ||
        fields[2].size() > 8)
        return {};
    return "the description " + quotedForMessage(fields[1]) + " and the price " + quotedForMessage(fields[2]) +
           " in the second and third fields";
}

std::string productListMessage(const std::string& sign) {
    return "this is a product list (" + sign +
           "): tavomire-mkdb reads product lists and writes product files, and tavomire-print --database prints "
           "labels from product files; nothing after this line was read";
}

}  // namespace tav::print
