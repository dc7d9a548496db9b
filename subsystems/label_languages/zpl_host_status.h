#pragma once
// A ZPL printer's answer to ~HS (host status): three strings, each between
// STX and ETX, of comma-separated fields. Of the first: 1 paper out, 2 paused,
// 3 the label length in dots, 4 the formats in the receive buffer; of the
// second: 2 the head up (open), 3 the ribbon out, 8 the labels left in the
// batch (fields counted from 0). The third (password, static RAM) is only
// required to be there.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav::labellang {

struct ZplHostStatus {
    bool paperOut = false;
    bool paused = false;
    bool headOpen = false;
    bool ribbonOut = false;
    int formatsInBuffer = 0;
    long labelsRemaining = 0;
    int labelLengthDots = 0;
    friend bool operator==(const ZplHostStatus&, const ZplHostStatus&) = default;
};

// The query that asks for it.
inline constexpr std::string_view zplHostStatusQuery = "~HS";

// Whether the bytes read so far hold the whole answer: three strings closed
// by ETX, whatever came before or between them (CR LF, or an answer cut
// anywhere by the reads that brought it).
bool zplHostStatusComplete(std::string_view received);

// The status in a whole answer; nothing when it is not whole or a field it
// names is missing or not a number (spaces around a field are allowed).
std::optional<ZplHostStatus> parseZplHostStatus(std::string_view received);

// The states that keep the printer from printing, in the words of the
// printer check, the one to mend first first: out of paper, head open,
// paused, ribbon out. Empty when it is ready.
std::vector<std::string> zplHostStatusFaults(const ZplHostStatus& status);

}  // namespace tav::labellang
