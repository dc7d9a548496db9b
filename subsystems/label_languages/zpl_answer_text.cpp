/*
 * Cuts an answer into views and numbers without copying: framedString finds the payload,
 * commaFields splits it and wholeNumber reads one field. The views point into the caller's bytes,
 * which must outlive them.
 */
#include "subsystems/label_languages/zpl_answer_text.h"

#include <charconv>

namespace tav::labellang {
namespace {

constexpr char stx = '\x02';
constexpr char etx = '\x03';
// Eight digits reach 99999999, which fits a 32-bit int, so wholeNumber needs no overflow check.
constexpr size_t longestNumber = 8;

bool blank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

}  // namespace

std::optional<std::string_view> framedString(std::string_view received) {
    size_t at = 0;
    for (;;) {
        const size_t start = received.find(stx, at);
        if (start == std::string_view::npos) return std::nullopt;
        constexpr char ends[] = {stx, etx};
        const size_t end = received.find_first_of(std::string_view(ends, 2), start + 1);
        if (end == std::string_view::npos) return std::nullopt;
        if (received[end] == etx) return received.substr(start + 1, end - start - 1);
        // The search resumes at the second STX itself, which becomes the new start: STX ab STX cd
        // ETX gives cd.
        at = end;
    }
}

std::vector<std::string_view> commaFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        std::string_view field = text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        while (!field.empty() && blank(field.front())) field.remove_prefix(1);
        while (!field.empty() && blank(field.back())) field.remove_suffix(1);
        // Empty fields are kept so that positions hold: "a,,b" gives three fields, and an empty
        // text gives one empty field.
        fields.push_back(field);
        if (comma == std::string_view::npos) return fields;
        at = comma + 1;
    }
}

std::optional<int> wholeNumber(std::string_view field) {
    if (field.empty() || field.size() > longestNumber) return std::nullopt;
    for (const char c : field)
        if (c < '0' || c > '9') return std::nullopt;
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

}  // namespace tav::labellang
