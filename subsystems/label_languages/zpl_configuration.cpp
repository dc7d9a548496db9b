/*
 * Reads settings out of the framed text by the name that ends a line. The frame is taken once and
 * dotsOf scans it anew for either setting, so the order of the lines does not matter and one
 * unreadable setting leaves the other intact.
 */
#include "subsystems/label_languages/zpl_configuration.h"

#include "subsystems/label_languages/zpl_answer_text.h"

namespace tav::labellang {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Only `text` is raised to upper case, so `name` must be passed in capitals.
bool sameName(std::string_view text, std::string_view name) {
    if (text.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != name[i]) return false;
    }
    return true;
}

// The dots a line of the setting `name` gives; nothing when no line names
// it, more than one does, or its value is not a number of dots.
std::optional<int> dotsOf(std::string_view text, std::string_view name) {
    std::optional<int> dots;
    int lines = 0;
    size_t at = 0;
    // After the last line `at` is one past the size, which ends the loop. CR LF yields an empty
    // line in between, which matches no name.
    while (at <= text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(at, end - at));
        at = end + 1;
        size_t valueEnd = 0;
        while (valueEnd < line.size() && !blank(line[valueEnd])) ++valueEnd;
        // All that follows the first word must be the name: "39.0IN  988MM  MAXIMUM LENGTH" leaves
        // "988MM  MAXIMUM LENGTH", which matches neither setting.
        if (!sameName(trimmed(line.substr(valueEnd)), name)) continue;
        // Counted before the value is read, so a line with an unreadable value still makes a
        // second one ambiguous.
        ++lines;
        dots = wholeNumber(line.substr(0, valueEnd));
    }
    if (lines != 1) return std::nullopt;
    return dots;
}

}  // namespace

bool zplConfigurationComplete(std::string_view received) { return framedString(received).has_value(); }

std::optional<ZplConfiguration> parseZplConfiguration(std::string_view received) {
    const auto text = framedString(received);
    if (!text) return std::nullopt;
    ZplConfiguration configuration;
    configuration.printWidthDots = dotsOf(*text, "PRINT WIDTH");
    configuration.labelLengthDots = dotsOf(*text, "LABEL LENGTH");
    return configuration;
}

}  // namespace tav::labellang
