#pragma once
// One run of tavomire-print as the command line or a line of a list gives
// it, checked as the label program would take it: the entry screen's fields
// (a code of 1 to 50 characters without leading or trailing spaces and with
// its letters in upper case, a text line of up to 50 characters without
// trailing spaces), the count prompt's 1 to 999, the size menu's 1 to 5, and
// for labels with bar codes the print run's check by the symbology (Code 39's
// characters in auto). Text is UTF-8 and becomes code page 437.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer_label/printer_label.h"
#include "subsystems/barcode/code39_table.h"
#include "subsystems/labels/label_request.h"

namespace tav::print {

struct LabelLine {
    std::string code;  // code page 437
    std::string text;  // code page 437
    int count = 1;
    int size = 1;
    int line = 0;       // of the list; 0 for the command line
    std::string found;  // --database: the record the code names, as --dry-run lists it (UTF-8)
};

// What the options set for every run: the count and size of a line that
// leaves them empty, whether the labels carry bar codes, and the symbology
// that checks their codes.
struct RunDefaults {
    int count = 1;
    int size = 1;
    bool barCodes = true;
    LabelSymbology symbology = LabelSymbology::automatic;
};

// The codes a run takes: the entry screen's, or with `productCodes` those
// of the database flow's product code prompt (1 to 16 characters, each one
// of ! to ~, no blank).
struct CodeRules {
    size_t longest = longestProductCode;
    bool productCodes = false;
};
inline constexpr CodeRules productCodeRules{16, true};

// Checks the fields as given (count and size in decimal, empty: the
// default) into `line`. Returns the problems, each a phrase about one field
// with its outside text quoted and escaped; none when `line` is good.
std::vector<std::string> checkLabelLine(std::string_view code, std::string_view text, std::string_view count,
                                        std::string_view size, const RunDefaults& defaults, const Code39Table& table,
                                        LabelLine& line, const CodeRules& rules = {});

// Text of code page 437 in quotes, in UTF-8, as --dry-run lists codes,
// text lines and records; a quote or a backslash in it is written with a
// backslash.
std::string quoted437(std::string_view text);

// The decimal number of 1 to 9 digits, when it lies from low to high.
std::optional<int> numberFrom(std::string_view text, int low, int high);

}  // namespace tav::print
