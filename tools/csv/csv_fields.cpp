/*
 * Splits one CSV line into fields with a small state machine, and turns field text from UTF-8 into
 * code page 437 one character at a time. Neither function throws for bad input: each leaves a
 * reason in a problem string, and the caller has to look at that before using the result.
 */
#include "tools/csv/csv_fields.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/cp437.h"

namespace tav::csv {

// Characters go to the last entry of fields, and a separator outside quotes opens a new one, so an
// empty line gives one empty field and a trailing separator gives an empty last field. For example
// a,"b ""c""", gives three fields: a, then b "c", then an empty one.
SplitLine splitFields(std::string_view line, char separator) {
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
            if (c == separator) {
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
            // The look ahead tells a doubled quote from a closing one; the extra step of i keeps
            // the second quote from being read as the closing one.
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
            if (c != separator) {
                split.problem = "text follows the closing quote of field " + fieldNumber();
                return split;
            }
            split.fields.emplace_back();
            in = In::fieldStart;
            break;
        }
    }
    // Ending in any other state is fine: a closing quote may be the last character of the line.
    if (in == In::quoted) split.problem = "a quoted field is not closed";
    return split;
}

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
        // This test has to come before the loop below, which reads the following bytes without
        // looking at the end of the text.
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
            // Each following byte adds six bits: E2 82 AC starts as 2h, becomes 82h and ends as
            // 20ACh.
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Indexed by length: the lowest code point that needs that many bytes. C0 AF decodes to
        // 2Fh, below 80h, and is refused as an overlong form; surrogates and values above 10FFFFh
        // are refused too.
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

// Works on ASCII letters alone, whatever the locale, so the bytes of longer UTF-8 characters pass
// unchanged.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace tav::csv
