#pragma once
// The fields of one line of a CSV list, read strictly: a field may be
// double-quoted ("" inside quotes is one quote); a quote anywhere else, or
// text after a closing quote, makes the line no CSV line. And the text of a
// field, UTF-8, in code page 437 (the character set of the screen and the
// printer).
#include <string>
#include <string_view>
#include <vector>

namespace tav::csv {

// The fields of one line, or the reason it is not one.
struct SplitLine {
    std::vector<std::string> fields;
    std::string problem;  // empty: the fields are good
};

// `separator` is ',' in every list; the others tell a list written with
// another separator (';' or a tab, as some spreadsheets save) from one with
// a single field.
SplitLine splitFields(std::string_view line, char separator = ',');

// UTF-8 to code page 437. When that cannot be done, `problem` says why as
// the end of a sentence about the text ("is not valid UTF-8", "holds U+20AC,
// which code page 437 does not have"); control characters are refused.
std::string toCodePage437(std::string_view text, std::string& problem);

// The text with A to Z as a to z: header names match in any case.
std::string lowered(std::string_view text);

}  // namespace tav::csv
