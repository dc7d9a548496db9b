/*
 * Checks the lines of a delivery list and turns each good one into a run without text. The base
 * class hands a line's fields to takeFields and collects the runs and problems. A single code from
 * the command line passes through the same check with empty count and size, so both follow
 * productCodeRules.
 */
#include "tools/print/delivery_list.h"

#include <array>

#include "tools/print/product_list_sign.h"

namespace tav::print {

namespace {

constexpr std::array<std::string_view, 3> columns = {"code", "count", "size"};

}  // namespace

DeliveryListReader::DeliveryListReader(const RunDefaults& defaults, const Code39Table& table)
    : RunListReader(defaults, table, "a delivery line", columns, "codes") {}

void DeliveryListReader::takeFields(const std::vector<std::string>& fields) {
    if (takenAsHeaderOrProductList(fields)) return;
    // Comes before the field count, so that a product list gets one message and ends the reading,
    // not a complaint for line after line.
    if (const std::string sign = deliveryProductListSign(fields); !sign.empty()) {
        report(productListMessage(sign));
        stopReading();
        return;
    }
    if (fields.size() > columns.size()) {
        report("expected at most 3 fields (code,count,size; the text line comes from the product), found " +
               std::to_string(fields.size()));
        return;
    }
    // A field left out reads as empty, for which checkLabelLine takes the default: "ABC" alone
    // gets the options' count and size.
    auto field = [&](size_t i) { return i < fields.size() ? std::string_view(fields[i]) : std::string_view(); };
    LabelLine line;
    const std::vector<std::string> problems =
        checkLabelLine(field(0), "", field(1), field(2), defaults(), table(), line, productCodeRules);
    addRun(problems, std::move(line));
}

std::vector<LabelLine> readDeliveryList(std::string_view text, const RunDefaults& defaults, const Code39Table& table) {
    DeliveryListReader reader(defaults, table);
    reader.feed(text);
    return reader.finish();
}

std::vector<std::string> checkDeliveryCode(std::string_view code, const RunDefaults& defaults, const Code39Table& table,
                                           LabelLine& line) {
    return checkLabelLine(code, "", "", "", defaults, table, line, productCodeRules);
}

}  // namespace tav::print
