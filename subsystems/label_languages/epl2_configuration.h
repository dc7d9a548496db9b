#pragma once
// An EPL2 printer's answer to UQ (its configuration as lines of text): the
// model and firmware, then lines of settings such as "S4 D08 R000,000 ZT UN"
// and "q816 Q812,25", the label width (q) and the label length and the gap
// between labels (Q) in dots, and more lines after them. Lines end in LF or
// CR LF; nothing frames the answer as a whole.
#include <optional>
#include <string_view>

namespace tav::labellang {

struct Epl2Configuration {
    std::optional<int> widthDots;   // nothing: q's value is not a number of dots
    std::optional<int> lengthDots;  // nothing: Q's length is not a number of dots
    friend bool operator==(const Epl2Configuration&, const Epl2Configuration&) = default;
};

// The query that asks for it, on a line of its own.
inline constexpr std::string_view epl2ConfigurationQuery = "\nUQ\n";

// Whether the bytes read so far hold the answer's line of the label size: a
// line ended by CR or LF with a word q<digits> and a word Q<digits>,<gap>
// among its blank-separated words, whatever lines came before it.
bool epl2ConfigurationComplete(std::string_view received);

// The label size from the first such line; nothing before one has ended.
// A value of more than eight digits is left unread.
std::optional<Epl2Configuration> parseEpl2Configuration(std::string_view received);

}  // namespace tav::labellang
