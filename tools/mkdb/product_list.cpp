#include "tools/mkdb/product_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/cp437.h"
#include "subsystems/posdb/companion_layout.h"

namespace tav::mkdb {
namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Splits one CSV line into fields; nullopt when a quote is left open.
std::optional<std::vector<std::string>> splitFields(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    if (quoted) return std::nullopt;
    return fields;
}

// UTF-8 to code page 437; an error message when that cannot be done.
std::string toCodePage437(std::string_view text, std::string& problem) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<uint8_t>(text[i]);
        uint32_t codePoint;
        size_t length;
        if (byte < 0x80) {
            codePoint = byte, length = 1;
        } else if ((byte & 0xE0) == 0xC0) {
            codePoint = byte & 0x1F, length = 2;
        } else if ((byte & 0xF0) == 0xE0) {
            codePoint = byte & 0x0F, length = 3;
        } else if ((byte & 0xF8) == 0xF0) {
            codePoint = byte & 0x07, length = 4;
        } else {
            problem = "is not valid UTF-8";
            return {};
        }
        if (i + length > text.size()) {
            problem = "is not valid UTF-8";
            return {};
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                problem = "is not valid UTF-8";
                return {};
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            problem = "is not valid UTF-8";
            return {};
        }
        const std::optional<uint8_t> cp = cp437::fromUnicode(codePoint);
        if (!cp) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", codePoint);
            problem = std::string("holds ") + hex +
                      (codePoint < 32 ? ", a control character" : ", which code page 437 does not have");
            return {};
        }
        out += static_cast<char>(*cp);
        i += length;
    }
    return out;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

ProductListError::ProductListError(std::vector<std::string> problems)
    : std::runtime_error(joined(problems)), problems(std::move(problems)) {}

std::vector<Product> readProductList(std::string_view text) {
    using namespace companion;
    std::vector<Product> products;
    std::vector<std::string> problems;
    std::map<std::string, int> seen;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        auto report = [&](const std::string& message) {
            problems.push_back("line " + std::to_string(lineNumber) + ": " + message);
        };

        std::optional<std::vector<std::string>> fields = splitFields(line);
        if (!fields) {
            report("a quoted field is not closed");
            continue;
        }
        if (fields->size() != 3) {
            report("expected 3 fields (code,description,price in cents), found " + std::to_string(fields->size()));
            continue;
        }
        if (products.empty() && problems.empty() && lowered((*fields)[0]) == "code" && lowered((*fields)[2]) == "price")
            continue;  // the header

        Product product;
        product.line = lineNumber;
        const std::string& code = (*fields)[0];
        const std::string shownCode = "product code \"" + code + "\"";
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
        } else if (auto earlier = seen.find(code); earlier != seen.end()) {
            report(shownCode + " is already on line " + std::to_string(earlier->second)), good = false;
        }
        product.code = code;

        std::string problem;
        product.description = toCodePage437((*fields)[1], problem);
        if (!problem.empty()) {
            report("the description " + problem), good = false;
        } else if (product.description.size() > descriptionWidth) {
            report("the description \"" + (*fields)[1] + "\" is longer than 25 characters"), good = false;
        }

        product.priceCents = (*fields)[2];
        if (!std::all_of(product.priceCents.begin(), product.priceCents.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            report("the price \"" + product.priceCents + "\" must be the amount in cents, digits only"), good = false;
        } else if (product.priceCents.size() > priceWidth) {
            report("the price \"" + product.priceCents + "\" has more than 8 digits"), good = false;
        }

        if (good) {
            seen.emplace(code, lineNumber);
            products.push_back(std::move(product));
        }
    }
    if (products.size() > static_cast<size_t>(maxProducts))
        problems.push_back(std::to_string(products.size()) + " products: a companion index holds at most " +
                           std::to_string(maxProducts));
    if (!problems.empty()) throw ProductListError(std::move(problems));
    return products;
}

}  // namespace tav::mkdb
