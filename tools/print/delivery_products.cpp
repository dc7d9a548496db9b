/*
 * Gives each run the text line of its product, or a problem that says why there is none. Each
 * distinct code is looked up once in the product set, the result is judged, and the text is
 * composed from the record. Problems are collected so that one pass covers the whole list, while
 * an error of the search ends it at once.
 */
#include "tools/print/delivery_products.h"

#include <map>

#include "base/message_text.h"
#include "base/program_error.h"
#include "subsystems/posdb/companion_layout.h"
#include "subsystems/posdb/product_text.h"

namespace tav::print {

namespace {

// Why a found product is none to print; empty when it is one.
std::string whyNoProduct(const FoundProduct& found, const std::string& shownCode) {
    using namespace companion;
    const std::string record = "record " + std::to_string(found.recordNumber);
    // The order of the tests matters: a record number below 1 leaves no record to speak of, and
    // the status is judged only once all recordBytes are there.
    if (found.recordNumber < 1)
        return "no product " + shownCode + " in the index (tavomire says RECORD DOES NOT EXIST)";
    if (found.bytesInFile == 0)
        return "the product " + shownCode + " is " + record + ", but " + std::string(productFileName) +
               " ends before it (is the product file cut short?)";
    if (found.bytesInFile < recordBytes)
        return "the product " + shownCode + " is " + record + ", but " + std::string(productFileName) +
               " ends inside it, after " + std::to_string(found.bytesInFile) + " of its " +
               std::to_string(recordBytes) + " bytes (the product file is cut short)";
    if (!found.exists())
        return "the product " + shownCode + ", " + record + ", does not exist: its status is " +
               quotedForMessage(found.record.recordStatus) + ", not \"" + std::string(existingStatus) +
               "\" (tavomire says RECORD DOES NOT EXIST)";
    return {};
}

}  // namespace

std::vector<std::string> fillTextLines(std::vector<LabelLine>& runs, ProductSet& products, TextMode mode) {
    std::vector<std::string> problems;
    size_t untold = 0;
    std::map<std::string, FoundProduct> seen;  // a code listed twice is looked up once
    for (LabelLine& run : runs) {
        // A line number of 0 gives no prefix.
        const std::string where = run.line ? "line " + std::to_string(run.line) + ": " : "";
        auto known = seen.find(run.code);
        if (known == seen.end()) {
            try {
                known = seen.emplace(run.code, products.lookUp(run.code)).first;
            } catch (const ProgramError& e) {
                // Rebuilt with the same number and position, so a handler sees the original error
                // with the line and code added to its text.
                throw ProgramError(e.errorNumber, e.codePosition,
                                   where + "the code " + quotedForMessage(run.code) + ": " + e.what());
            }
        }
        const FoundProduct& found = known->second;
        if (const std::string why = whyNoProduct(found, quotedForMessage(run.code)); !why.empty()) {
            // The cap counts lines, not distinct codes: with 25 bad lines the first 20 are told
            // and the rest become "and 5 more lines name no product to print".
            if (problems.size() < mostUnknownCodesTold)
                problems.push_back(where + why);
            else
                ++untold;
            continue;
        }
        const ProductText product = productText(found.record);
        run.text = composeTextLine(mode, product);
        run.found = ", record " + std::to_string(found.recordNumber) + ": description " +
                    quoted437(product.description) + ", price " + quoted437(product.price);
    }
    if (untold > 0)
        problems.push_back("and " + std::to_string(untold) + (untold == 1 ? " more line names" : " more lines name") +
                           " no product to print");
    return problems;
}

}  // namespace tav::print
