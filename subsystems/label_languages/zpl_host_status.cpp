/*
 * Collects up to three framed strings from the bytes read so far, splits the first two into fields
 * and converts those by position. The completeness test and the parser share statusStrings, so an
 * answer reported complete has the strings the parser asks for, though its fields may still be
 * refused. zplHostStatusFaults works on the parsed values alone.
 */
#include "subsystems/label_languages/zpl_host_status.h"

#include <array>
#include <charconv>

namespace tav::labellang {
namespace {

constexpr char stx = '\x02';
constexpr char etx = '\x03';

// The texts between STX and ETX, as many as are closed, at most three. A
// string that starts again (an STX before the ETX) begins afresh there, so
// the rest of a cut answer before it does not join it.
std::vector<std::string_view> statusStrings(std::string_view received) {
    // The views point into `received`, and the fields cut from them do too; the parsed status
    // holds plain values and no longer needs those bytes.
    std::vector<std::string_view> strings;
    size_t at = 0;
    // Stopping at three means that bytes after a whole answer do not change the result.
    while (strings.size() < 3) {
        const size_t start = received.find(stx, at);
        if (start == std::string_view::npos) break;
        constexpr char ends[] = {stx, etx};
        const size_t end = received.find_first_of(std::string_view(ends, 2), start + 1);
        if (end == std::string_view::npos) break;
        if (received[end] == stx) {
            // The second STX is searched again, not skipped, so that it opens the next string.
            at = end;
            continue;
        }
        strings.push_back(received.substr(start + 1, end - start - 1));
        at = end + 1;
    }
    return strings;
}

// Empty fields stay in the list because the parser goes by index: in "1,,0" the 0 keeps index 2.
std::vector<std::string_view> fieldsOf(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (true) {
        const size_t comma = text.find(',', at);
        std::string_view field = text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        while (!field.empty() && (field.front() == ' ' || field.front() == '\r' || field.front() == '\n')) {
            field.remove_prefix(1);
        }
        while (!field.empty() && (field.back() == ' ' || field.back() == '\r' || field.back() == '\n')) {
            field.remove_suffix(1);
        }
        fields.push_back(field);
        if (comma == std::string_view::npos) return fields;
        at = comma + 1;
    }
}

// The number must fill the whole field: "0085" is 85, while "85x", a negative value or one too
// large for a long gives nothing.
std::optional<long> numberAt(const std::vector<std::string_view>& fields, size_t index) {
    if (index >= fields.size() || fields[index].empty()) return std::nullopt;
    long value = 0;
    const std::string_view field = fields[index];
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<bool> flagAt(const std::vector<std::string_view>& fields, size_t index) {
    const auto value = numberAt(fields, index);
    // Any number above 1 is refused instead of being read as true, so a 2 in a flag's place makes
    // the whole answer unreadable.
    if (!value || *value > 1) return std::nullopt;
    return *value == 1;
}

}  // namespace

bool zplHostStatusComplete(std::string_view received) { return statusStrings(received).size() == 3; }

std::optional<ZplHostStatus> parseZplHostStatus(std::string_view received) {
    const auto strings = statusStrings(received);
    if (strings.size() != 3) return std::nullopt;
    const auto first = fieldsOf(strings[0]);
    const auto second = fieldsOf(strings[1]);
    const auto paperOut = flagAt(first, 1);
    const auto paused = flagAt(first, 2);
    const auto length = numberAt(first, 3);
    const auto formats = numberAt(first, 4);
    const auto headOpen = flagAt(second, 2);
    const auto ribbonOut = flagAt(second, 3);
    const auto remaining = numberAt(second, 8);
    // One unreadable field refuses the answer, so a default such as paperOut = false cannot pass
    // for something the printer reported.
    if (!paperOut || !paused || !length || !formats || !headOpen || !ribbonOut || !remaining) return std::nullopt;
    // The fields are at most eight digits wide: nothing here overflows an int.
    if (*length > 99999999 || *formats > 99999999) return std::nullopt;
    ZplHostStatus status;
    status.paperOut = *paperOut;
    status.paused = *paused;
    status.labelLengthDots = static_cast<int>(*length);
    status.formatsInBuffer = static_cast<int>(*formats);
    status.headOpen = *headOpen;
    status.ribbonOut = *ribbonOut;
    // This count stays a long, so the limit for the two narrowed numbers does not apply to it.
    status.labelsRemaining = *remaining;
    return status;
}

std::vector<std::string> zplHostStatusFaults(const ZplHostStatus& status) {
    std::vector<std::string> faults;
    // The states are tested independently and in order of urgency: with no paper and an open head
    // both are listed, paper first.
    if (status.paperOut) faults.emplace_back("the printer is out of paper or labels");
    if (status.headOpen) faults.emplace_back("the print head is open");
    if (status.paused) faults.emplace_back("the printer is paused");
    if (status.ribbonOut) faults.emplace_back("the ribbon is out");
    return faults;
}

}  // namespace tav::labellang
