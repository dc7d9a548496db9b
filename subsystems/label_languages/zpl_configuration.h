#pragma once
// A ZPL printer's answer to ^HH (its configuration label as text): one
// string between STX and ETX of lines, each a value then the setting's name
// ("  832   PRINT WIDTH", "1218   LABEL LENGTH", "39.0IN  988MM  MAXIMUM
// LENGTH"). The print width and the label length are in dots.
#include <optional>
#include <string_view>

namespace tav::labellang {

struct ZplConfiguration {
    std::optional<int> printWidthDots;   // nothing: no PRINT WIDTH line in dots
    std::optional<int> labelLengthDots;  // nothing: no LABEL LENGTH line in dots
    friend bool operator==(const ZplConfiguration&, const ZplConfiguration&) = default;
};

// The query that asks for it: ^HH is a format command, so inside a format.
inline constexpr std::string_view zplConfigurationQuery = "^XA^HH^XZ";

// Whether the bytes read so far hold the whole answer: a string closed by
// ETX, whatever came before it.
bool zplConfigurationComplete(std::string_view received);

// The settings in a whole answer; nothing when it is not whole. A setting
// is read from the line that is its value and then its name (in any case,
// blanks around each); a value that is not a number of dots (one to eight
// digits), or a second line of the name, leaves the setting unread.
std::optional<ZplConfiguration> parseZplConfiguration(std::string_view received);

}  // namespace tav::labellang
