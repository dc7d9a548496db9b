#include "tools/mkdb/product_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "base/message_text.h"
#include "platform/cp437.h"
#include "subsystems/posdb/companion_layout.h"

namespace tav::mkdb {
namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The fields of one CSV line, or the reason it is not one.
struct SplitLine {
    std::vector<std::string> fields;
    std::string problem;
};

SplitLine splitFields(std::string_view line) {
    enum class In { fieldStart, unquoted, quoted, afterQuote };
    SplitLine split;
    split.fields.emplace_back();
    In in = In::fieldStart;
    auto fieldNumber = [&] { return std::to_string(split.fields.size()); };
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        switch (in) {
        case In::fieldStart:
        case In::unquoted:
            if (c == ',') {
                split.fields.emplace_back();
                in = In::fieldStart;
            } else if (c == '"' && in == In::fieldStart) {
                in = In::quoted;
            } else if (c == '"') {
                split.problem = "field " + fieldNumber() +
                                " holds a quote but does not begin with one (a field with quotes is written in "
                                "quotes, each quote doubled)";
                return split;
            } else {
                split.fields.back() += c;
                in = In::unquoted;
            }
            break;
        case In::quoted:
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                split.fields.back() += '"';
                ++i;
            } else if (c == '"') {
                in = In::afterQuote;
            } else {
                split.fields.back() += c;
            }
            break;
        case In::afterQuote:
            if (c != ',') {
                split.problem = "text follows the closing quote of field " + fieldNumber();
                return split;
            }
            split.fields.emplace_back();
            in = In::fieldStart;
            break;
        }
    }
    if (in == In::quoted) split.problem = "a quoted field is not closed";
    return split;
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

void ProductListReader::feed(std::string_view bytes) {
    while (!bytes.empty() && wantsMore()) {
        if (state_ == State::counting) {
            const std::string_view part = bytes.substr(0, longestCount - bytesCounted_);
            linesNotChecked_ += static_cast<size_t>(std::count(part.begin(), part.end(), '\n'));
            bytesCounted_ += part.size();
            countingMidLine_ = part.back() != '\n';
            if (bytesCounted_ >= longestCount) state_ = State::counted;
            return;
        }
        const size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (partial_.size() + piece.size() > longestLine + 1)
            partialTooLong_ = true;
        else
            partial_ += piece;
        if (end == std::string_view::npos) return;
        bytes.remove_prefix(end + 1);
        takeLine(partial_, partialTooLong_);
        partial_.clear();
        partialTooLong_ = false;
    }
}

std::vector<Product> ProductListReader::finish() {
    if (state_ == State::reading && (!partial_.empty() || partialTooLong_)) takeLine(partial_, partialTooLong_);
    if (state_ == State::counting && countingMidLine_) ++linesNotChecked_;
    if (state_ == State::counted) {
        problems_.push_back("stopped after " + std::to_string(mostProblems) + " problems; more than " +
                            std::to_string(linesNotChecked_) + " further lines were not checked");
    } else if (state_ == State::counting && linesNotChecked_ > 0) {
        problems_.push_back("stopped after " + std::to_string(mostProblems) + " problems; " +
                            std::to_string(linesNotChecked_) +
                            (linesNotChecked_ == 1 ? " more line was" : " more lines were") + " not checked");
    }
    if (problems_.empty() && products_.empty())
        problems_.push_back(headerSeen_ ? "the list holds its header line but no products"
                                        : "the list holds no products");
    if (!problems_.empty()) throw ProductListError(std::move(problems_));
    return std::move(products_);
}

void ProductListReader::report(const std::string& message) {
    if (problems_.size() < mostProblems) problems_.push_back("line " + std::to_string(lineNumber_) + ": " + message);
}

void ProductListReader::takeLine(std::string_view line, bool tooLong) {
    ++lineNumber_;
    checkLine(line, tooLong);
    if (state_ == State::reading && problems_.size() >= mostProblems) state_ = State::counting;
}

void ProductListReader::checkLine(std::string_view line, bool tooLong) {
    using namespace companion;
    if (lineNumber_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (tooLong) {
        report("the line is longer than " + std::to_string(longestLine) + " bytes, longer than a product line can be");
        return;
    }
    if (line.find_first_not_of(" \t") == std::string_view::npos) return;

    const SplitLine split = splitFields(line);
    if (!split.problem.empty()) {
        report(split.problem);
        return;
    }
    const std::vector<std::string>& fields = split.fields;
    if (fields.size() != 3) {
        report("expected 3 fields (code,description,price in cents), found " + std::to_string(fields.size()));
        return;
    }
    if (!headerSeen_ && products_.empty() && problems_.empty() && lowered(fields[0]) == "code" &&
        lowered(fields[2]) == "price") {
        headerSeen_ = true;
        return;
    }

    Product product;
    product.line = lineNumber_;
    const std::string& code = fields[0];
    const std::string shownCode = "product code " + quotedForMessage(code);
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
        report(shownCode + " is already on line " + std::to_string(earlier->second)), good = false;
    }
    product.code = code;

    std::string problem;
    product.description = toCodePage437(fields[1], problem);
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
    if (products_.size() == static_cast<size_t>(maxProducts)) {
        report("the list holds more products than the " + std::to_string(maxProducts) +
               " a set can; the rest of the list was not read");
        state_ = State::full;
        return;
    }
    seen_.emplace(code, lineNumber_);
    products_.push_back(std::move(product));
}

std::vector<Product> readProductList(std::string_view text) {
    ProductListReader reader;
    reader.feed(text);
    return reader.finish();
}

}  // namespace tav::mkdb
