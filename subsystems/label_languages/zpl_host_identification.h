#pragma once
// A ZPL printer's answer to ~HI (host identification): one string between
// STX and ETX of comma-separated fields, "model,firmware,dpm,memory,options",
// where dpm is the print head's dots per millimetre (6, 8, 12 or 24) and the
// options (a cutter, ...) may be missing.
#include <optional>
#include <string>
#include <string_view>

namespace tav::labellang {

struct ZplHostIdentification {
    std::string model;
    std::string firmware;
    int dotsPerMillimetre = 0;  // 6, 8, 12 or 24
    int dotsPerInch = 0;        // the head's resolution: 152, 203, 300 or 600
    friend bool operator==(const ZplHostIdentification&, const ZplHostIdentification&) = default;
};

// The query that asks for it.
inline constexpr std::string_view zplHostIdentificationQuery = "~HI";

// Whether the bytes read so far hold the whole answer: a string closed by
// ETX, whatever came before it (CR LF, the rest of an earlier answer).
bool zplHostIdentificationComplete(std::string_view received);

// The identification in a whole answer; nothing when it is not whole, or
// its dots per millimetre are missing or none of the four heads'.
std::optional<ZplHostIdentification> parseZplHostIdentification(std::string_view received);

}  // namespace tav::labellang
