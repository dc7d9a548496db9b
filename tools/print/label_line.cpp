/*
 * Checks one label's code, text, count and size as strings and turns them into a LabelLine, with
 * helpers that read numbers and quote code page 437 text for messages. Text is converted to code
 * page 437 first, so that lengths and characters are judged as the label program holds them.
 * Problems are collected rather than stopping at the first, and the line is to be used only when
 * none come back.
 */
#include "tools/print/label_line.h"

#include <charconv>
#include <cstdio>

#include "base/message_text.h"
#include "platform/cp437.h"
#include "subsystems/barcode/label_run.h"
#include "subsystems/labels/label_options.h"
#include "subsystems/labels/label_request.h"
#include "subsystems/labels/text_trim.h"
#include "subsystems/nine_pin_symbols/symbol_run.h"
#include "tools/csv/csv_fields.h"

namespace tav::print {

namespace {

// A character of code page 437 as a message shows it: printable ASCII in
// quotes, anything else by its Unicode code point.
std::string shownCharacter(uint8_t c) {
    // The byte 0x41 gives a quoted A, and 0x82, an e with acute accent, gives U+00E9.
    if (c >= 0x20 && c < 0x7F) return quotedForMessage(std::string(1, static_cast<char>(c)));
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp437::toUnicode(c)));
    return name;
}

// Only a to z change, whatever the locale; accented letters of code page 437 stay as they are.
std::string upperCased(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

std::string quoted437(std::string_view text) {
    std::string quoted = "\"";
    // Escaping after the conversion is sound: in UTF-8 the bytes of a character beyond ASCII are
    // 0x80 or more, so none can match a quote or backslash.
    for (char c : cp437::toUtf8(text)) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::optional<int> numberFrom(std::string_view text, int low, int high) {
    // Nine digits are at most 999999999, which fits an int, so from_chars cannot overflow and its
    // result needs no check. Signs and spaces are refused; "007" reads as 7.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < low || value > high) return std::nullopt;
    return value;
}

std::vector<std::string> checkLabelLine(std::string_view code, std::string_view text, std::string_view count,
                                        std::string_view size, const RunDefaults& defaults, const Code39Table& table,
                                        LabelLine& line, const CodeRules& rules) {
    std::vector<std::string> problems;
    const std::string shownCode = "the code " + quotedForMessage(code);
    std::string problem;
    // As the entry screen reads its fields back: the code trimmed and typed
    // in upper case, the text line without trailing spaces.
    line.code = upperCased(withoutTrailingSpaces(withoutLeadingSpaces(csv::toCodePage437(code, problem))));
    if (!problem.empty()) {
        problems.push_back("the code " + problem);
    } else if (line.code.empty()) {
        problems.push_back("the code is empty");
    } else if (line.code.size() > rules.longest) {
        problems.push_back(shownCode + " is longer than " + std::to_string(rules.longest) + " characters" +
                           (rules.productCodes ? ", the most the product code prompt takes" : ""));
    } else if (rules.productCodes) {
        for (const char c : line.code)
            if (c < '!' || c > '~') {
                problems.push_back(shownCode + " holds " + shownCharacter(static_cast<uint8_t>(c)) +
                                   ", which the product code prompt does not take (it takes the characters ! to ~)");
                // One bad character is enough to refuse the code, so the others are not listed.
                break;
            }
    }
    // An empty field takes the default, while a bad one gives no value and is reported at the end.
    const std::optional<int> givenCount = count.empty() ? defaults.count : numberFrom(count, 1, mostLabels);
    const std::optional<int> givenSize = size.empty() ? defaults.size : numberFrom(size, 1, largestBarCodeSize);
    // A bad count or size is replaced by its default, so that the bar code can still be planned
    // and its own problem told in the same pass.
    line.count = givenCount.value_or(defaults.count);
    line.size = givenSize.value_or(defaults.size);
    // A code already refused is not planned, which avoids a second message about the same fault.
    if (problems.empty() && defaults.barCodes) {
        const PlannedRun planned =
            ninepin::planSymbologyRun(line.code, "", line.count, line.size, false, defaults.symbology, table);
        if (planned.illegalCharacter) {
            problems.push_back(shownCode + " holds " + shownCharacter(*planned.illegalCharacter) +
                               ", which Code 39 cannot encode (--no-bar-codes prints labels without bar codes)");
        } else if (!planned.refusal.empty()) {
            problems.push_back(planned.refusal + " (--no-bar-codes prints labels without bar codes)");
        }
    }

    // The string is shared with the code's conversion; a message left from there would be reported
    // against the text too.
    problem.clear();
    // Leading spaces stay, unlike the code's, as they place the text. The length is counted after
    // conversion, where an accented letter is one byte and not two.
    line.text = withoutTrailingSpaces(csv::toCodePage437(text, problem));
    if (!problem.empty()) {
        problems.push_back("the text " + problem);
    } else if (line.text.size() > longestTextLine) {
        problems.push_back("the text " + quotedForMessage(text) + " is longer than " + std::to_string(longestTextLine) +
                           " characters");
    }
    if (!givenCount)
        problems.push_back("the count " + quotedForMessage(count) + " is not a number from 1 to " +
                           std::to_string(mostLabels));
    if (!givenSize)
        problems.push_back("the size " + quotedForMessage(size) + " is not a bar code size from 1 to " +
                           std::to_string(largestBarCodeSize));
    return problems;
}

}  // namespace tav::print
