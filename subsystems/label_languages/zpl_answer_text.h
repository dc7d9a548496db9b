#pragma once
// The pieces a ZPL printer's answers are read by: a string framed by STX and
// ETX, its comma-separated fields, and numbers of decimal digits.
#include <optional>
#include <string_view>
#include <vector>

namespace tav::labellang {

// The text of the first string closed by ETX; a string that starts again
// (an STX before the ETX) begins afresh there, so the rest of an answer cut
// before it does not join it. Nothing when no string is closed yet.
std::optional<std::string_view> framedString(std::string_view received);

// The fields between commas, blanks, CR and LF around each taken away.
std::vector<std::string_view> commaFields(std::string_view text);

// A field of decimal digits alone, at most eight of them.
std::optional<int> wholeNumber(std::string_view field);

}  // namespace tav::labellang
