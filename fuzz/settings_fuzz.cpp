// The settings over any values of the four environment variables.
//
// Input: a presence byte (bit i: variable i is set), then the four values in
// the order TAVOMIRE_PRINTER, TAVOMIRE_PRINTER_TIMEOUT, TAVOMIRE_DISPLAY,
// TAVOMIRE_MEMORY_TOP, each a length byte and its bytes.
// The answer is either settings or one printable line naming the first
// variable that is not understood; an accepted value is exactly what the
// variable's documented form allows, with the value it spells.
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "platform/settings.h"

namespace {

using namespace tav;

constexpr std::array<std::string_view, 4> names = {"TAVOMIRE_PRINTER", "TAVOMIRE_PRINTER_TIMEOUT", "TAVOMIRE_DISPLAY",
                                                   "TAVOMIRE_MEMORY_TOP"};
// Read too, and left unset here: the rendered printers' format, media,
// sheet and its start label, a label printer's resolution and the labels'
// symbology have unit tests of their own.
constexpr std::array<std::string_view, 6> unsetNames = {
    "TAVOMIRE_PRINTER_FORMAT",     "TAVOMIRE_MEDIA",    "TAVOMIRE_SHEET", "TAVOMIRE_START_LABEL",
    "TAVOMIRE_PRINTER_RESOLUTION", "TAVOMIRE_SYMBOLOGY"};

bool digits(std::string_view s, bool hex = false) {
    if (s.empty()) return false;
    for (char c : s) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(hex && letter)) return false;
    }
    return true;
}

// The timeout the value spells, when it has the form digits[.digits] and lies in range.
std::optional<double> timeoutSpelled(const std::string& v) {
    const auto point = v.find('.');
    if (!digits(std::string_view(v).substr(0, point))) return std::nullopt;
    if (point != std::string::npos && !digits(std::string_view(v).substr(point + 1))) return std::nullopt;
    const double value = std::strtod(v.c_str(), nullptr);
    if (value > longestPrinterTimeoutSeconds) return std::nullopt;
    return value;
}

// The address the value spells: decimal digits, or 0x and hexadecimal digits.
std::optional<uint32_t> addressSpelled(const std::string& v) {
    const bool hex = v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X');
    const std::string_view body = hex ? std::string_view(v).substr(2) : std::string_view(v);
    if (!digits(body, hex)) return std::nullopt;
    const std::string_view significant = body.substr(std::min(body.find_first_not_of('0'), body.size()));
    if (significant.size() > 8) return std::nullopt;
    const unsigned long long value = std::strtoull(std::string(body).c_str(), nullptr, hex ? 16 : 10);
    if (value > highestMemoryTop) return std::nullopt;
    return static_cast<uint32_t>(value);
}

bool hostAndPortSpelled(std::string rest);

// A printer destination as documented: socket://HOST[:PORT] with a host of
// letters, digits, - . _ (or an IPv6 address in brackets) and a port from 1
// to 65535; cups:QUEUE of 1 to 127 printable characters but blanks and
// / \ ? ' " #; ipp:// or ipps:// with HOST[:PORT] and a path from "/" of at
// most 1023 printable characters but blanks, \ ' " #; any other text without
// a NUL byte is a path.
bool destinationSpelled(const std::string& v) {
    for (const char* prefix : {"ipp://", "ipps://"}) {
        if (!v.starts_with(prefix)) continue;
        const std::string rest = v.substr(std::string_view(prefix).size());
        const auto slash = rest.find('/');
        if (slash == std::string::npos || rest.size() - slash > 1023) return false;
        for (char c : rest.substr(slash))
            if (c <= ' ' || c > '~' || std::string_view("\\'\"#").find(c) != std::string_view::npos) return false;
        return hostAndPortSpelled(rest.substr(0, slash));
    }
    if (v.starts_with("cups:")) {
        const std::string q = v.substr(5);
        if (q.empty() || q.size() > 127) return false;
        for (char c : q)
            if (c <= ' ' || c > '~' || std::string_view("/\\?'\"#").find(c) != std::string_view::npos) return false;
        return true;
    }
    if (!v.starts_with("socket://")) return v.find('\0') == std::string::npos;
    return hostAndPortSpelled(v.substr(9));
}

bool hostAndPortSpelled(std::string rest) {
    std::string host;
    if (!rest.empty() && rest[0] == '[') {
        const auto close = rest.find(']');
        if (close == std::string::npos) return false;
        host = rest.substr(1, close - 1);
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') return false;
    } else {
        host = rest.substr(0, rest.find(':'));
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_') return false;
        rest = rest.substr(host.size());
    }
    if (host.empty()) return false;
    if (rest.empty()) return true;
    const std::string port = rest.substr(1);
    if (port.empty() || port.size() > 5 || !digits(port)) return false;
    const long number = std::strtol(port.c_str(), nullptr, 10);
    return number >= 1 && number <= 65535;
}

bool printableLine(const std::string& s) {
    for (char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tav::fuzz::FuzzInput in(data, size);
    const uint8_t present = in.byte();
    std::array<std::optional<std::string>, 4> values;
    for (size_t i = 0; i < values.size(); ++i) {
        std::string v = in.shortString();
        if (present & (1u << i)) values[i] = std::move(v);
    }
    int lookups = 0;
    const SettingsResult result = parseSettings([&](std::string_view name) -> std::optional<std::string> {
        ++lookups;
        for (size_t i = 0; i < names.size(); ++i)
            if (name == names[i]) return values[i];
        for (std::string_view unset : unsetNames)
            if (name == unset) return std::nullopt;
        FUZZ_CHECK(!"a variable of the documented four");
        return std::nullopt;
    });
    FUZZ_CHECK(lookups <= static_cast<int>(names.size() + unsetNames.size()));

    auto set = [&](size_t i) { return values[i] && !values[i]->empty(); };
    const bool printerOk = !set(0) || destinationSpelled(*values[0]);
    const std::optional<double> timeout = set(1) ? timeoutSpelled(*values[1]) : std::optional<double>(20);
    const bool displayOk =
        !set(2) || *values[2] == "colour" || *values[2] == "color" || *values[2] == "mode2" || *values[2] == "mono";
    const std::optional<uint32_t> top = set(3) ? addressSpelled(*values[3]) : std::optional<uint32_t>(655359);

    // The first variable, in the documented order, that is not understood.
    int wrong = -1;
    if (!printerOk)
        wrong = 0;
    else if (!timeout)
        wrong = 1;
    else if (!displayOk)
        wrong = 2;
    else if (!top)
        wrong = 3;

    FUZZ_CHECK(result.settings.has_value() == result.error.empty());
    if (wrong >= 0) {
        FUZZ_CHECK(!result.settings);
        FUZZ_CHECK(result.error.starts_with(std::string(names[wrong]) + "=\""));
        FUZZ_CHECK(printableLine(result.error));
        FUZZ_CHECK(result.error.size() < 512);  // at most 40 bytes of the value are shown
        return 0;
    }
    FUZZ_CHECK(result.settings);
    const Settings& s = *result.settings;
    FUZZ_CHECK(s.printer == (set(0) ? *values[0] : std::string("LPT1.PRN")));
    FUZZ_CHECK(std::isfinite(s.printerTimeoutSeconds) && s.printerTimeoutSeconds == *timeout);
    FUZZ_CHECK(s.memoryTop == *top);
    if (!set(2))
        FUZZ_CHECK(!s.display);
    else if (*values[2] == "colour" || *values[2] == "color")
        FUZZ_CHECK(s.display == DisplayChoice::colour);
    else if (*values[2] == "mode2")
        FUZZ_CHECK(s.display == DisplayChoice::mode2);
    else
        FUZZ_CHECK(s.display == DisplayChoice::mono);
    return 0;
}
