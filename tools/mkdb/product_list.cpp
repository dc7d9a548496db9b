/*
 * Turns the fields of CSV lines into checked products. The base class calls takeFields for each
 * sound line; good products gather in products_, and seen_ remembers the line of each accepted
 * code. finish comes once, after the last feed, and either moves the products out or throws with
 * all stored problems, so a caller never gets part of a faulty list.
 */
#include "tools/mkdb/product_list.h"

#include <algorithm>

#include "base/message_text.h"
#include "subsystems/posdb/companion_layout.h"
#include "tools/csv/csv_fields.h"

namespace tav::mkdb {

ProductListReader::ProductListReader() : csv::ListReader({mostProblems, longestLine, longestCount}, "a product line") {}

std::vector<Product> ProductListReader::finish() {
    std::vector<std::string> problems = finishReading();
    // An empty list is a problem of its own only if nothing else was reported; otherwise the
    // reported lines already explain why no product is there.
    if (problems.empty() && products_.empty())
        problems.push_back(headerSeen_ ? "the list holds its header line but no products"
                                       : "the list holds no products");
    if (!problems.empty()) throw ProductListError(std::move(problems));
    return std::move(products_);
}

void ProductListReader::takeFields(const std::vector<std::string>& fields) {
    using namespace companion;
    if (fields.size() != 3) {
        report("expected 3 fields (code,description,price in cents), found " + std::to_string(fields.size()));
        return;
    }
    // A header is accepted only before the first product and the first problem. The second field
    // is not looked at, so "Code,Name,PRICE" is a header too; later the same line would be checked
    // as a product.
    if (!headerSeen_ && products_.empty() && !anyProblem() && csv::lowered(fields[0]) == "code" &&
        csv::lowered(fields[2]) == "price") {
        headerSeen_ = true;
        return;
    }

    Product product;
    product.line = lineNumber();
    const std::string& code = fields[0];
    const std::string shownCode = "product code " + quotedForMessage(code);
    // Code, description and price are checked one after the other, so one line can give up to
    // three problems, at most one for each field.
    bool good = true;
    if (code.empty()) {
        report("the product code is empty"), good = false;
    } else if (code.size() > 16) {
        report(shownCode + " is longer than 16 characters"), good = false;
    } else if (auto bad = std::find_if(code.begin(), code.end(), [](unsigned char c) { return c < 33 || c > 126; });
               bad != code.end()) {
        report(shownCode + " holds the byte " + std::to_string(static_cast<unsigned char>(*bad)) +
               "; only characters 33 to 126 (no spaces) can be typed or scanned"),
            good = false;
    } else if (std::any_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        report(shownCode +
               " has lower-case letters; the product code prompt types them in upper case, so write them so"),
            good = false;
    } else if (auto earlier = seen_.find(code); earlier != seen_.end()) {
        // Only accepted lines enter seen_, so a code whose earlier line was refused is not called
        // a duplicate.
        report(shownCode + " is already on line " + std::to_string(earlier->second)), good = false;
    }
    product.code = code;

    std::string problem;
    product.description = csv::toCodePage437(fields[1], problem);
    if (!problem.empty()) {
        report("the description " + problem), good = false;
    } else if (product.description.size() > descriptionWidth) {
        report("the description " + quotedForMessage(fields[1]) + " is longer than 25 characters"), good = false;
    }

    product.priceCents = fields[2];
    if (!std::all_of(product.priceCents.begin(), product.priceCents.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        report("the price " + quotedForMessage(product.priceCents) + " must be the amount in cents, digits only"),
            good = false;
    } else if (product.priceCents.size() > priceWidth) {
        report("the price " + quotedForMessage(product.priceCents) + " has more than 8 digits"), good = false;
    }
    if (!good) return;
    // Tested after the other checks, so a list of exactly maxProducts passes even with blank lines
    // behind it; the next good line is reported and ends the reading.
    if (products_.size() == static_cast<size_t>(maxProducts)) {
        report("the list holds more products than the " + std::to_string(maxProducts) +
               " a set can; the rest of the list was not read");
        stopReading();
        return;
    }
    // code refers to fields[0], not to the product that is moved away on the next line.
    seen_.emplace(code, lineNumber());
    products_.push_back(std::move(product));
}

// For a list already in memory: one feed takes the whole text, and finish throws ProductListError
// as it does for a file.
std::vector<Product> readProductList(std::string_view text) {
    ProductListReader reader;
    reader.feed(text);
    return reader.finish();
}

}  // namespace tav::mkdb
