/*
 * Finds the label width and length in text received from a printer, by looking for a line that
 * holds both a q and a Q setting. parseEpl2Configuration walks the lines and sizeOfLine the words
 * of each; the completeness test is the same parse, run from the start over everything passed to
 * it.
 */
#include "subsystems/label_languages/epl2_configuration.h"

#include "subsystems/label_languages/zpl_answer_text.h"

namespace tav::labellang {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// A word of the setting `letter` followed by its first value's digits.
bool isSetting(std::string_view word, char letter) { return word.size() >= 2 && word[0] == letter && digit(word[1]); }

// The label size of one line, when it gives both q and Q.
std::optional<Epl2Configuration> sizeOfLine(std::string_view line) {
    std::optional<std::string_view> width;
    std::optional<std::string_view> length;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && blank(line[at])) ++at;
        size_t end = at;
        while (end < line.size() && !blank(line[end])) ++end;
        const std::string_view word = line.substr(at, end - at);
        at = end;
        // The first of each setting on the line counts: "q448 Q822,24" leaves "448" as the width
        // and "822" as the length.
        if (!width && isSetting(word, 'q')) width = word.substr(1);
        const size_t comma = word.find(',');
        if (!length && comma != std::string_view::npos && isSetting(word, 'Q')) length = word.substr(1, comma - 1);
    }
    if (!width || !length) return std::nullopt;
    return Epl2Configuration{wholeNumber(*width), wholeNumber(*length)};
}

}  // namespace

bool epl2ConfigurationComplete(std::string_view received) { return parseEpl2Configuration(received).has_value(); }

std::optional<Epl2Configuration> parseEpl2Configuration(std::string_view received) {
    size_t at = 0;
    for (;;) {
        const size_t end = received.find_first_of("\r\n", at);
        // A line still without its CR or LF is not read, as a number at its end could be cut
        // short.
        if (end == std::string_view::npos) return std::nullopt;
        if (const auto size = sizeOfLine(received.substr(at, end - at))) return size;
        at = end + 1;
    }
}

}  // namespace tav::labellang
