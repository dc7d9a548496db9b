/*
 * Turns the text of a printer setting into a checked PrinterDestination and words the refusals for
 * formats that a destination cannot take. The parser picks a branch by prefix; socket and IPP
 * addresses fill in their kind and default port first and then share one host and port reader,
 * while text without a known prefix becomes a path. Failed parsing gives nullopt and leaves the
 * message to the caller, whereas the refusal functions return the message itself, empty when
 * nothing stands in the way.
 */
#include "platform/printer_destination.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "base/message_text.h"
#include "platform/label_page/page_media.h"

namespace tav {

namespace {

constexpr std::string_view socketPrefix = "socket://";
constexpr std::string_view cupsPrefix = "cups:";
constexpr std::string_view ippPrefix = "ipp://";
constexpr std::string_view ippsPrefix = "ipps://";
constexpr size_t longestResource = 1023;
constexpr size_t longestQueueName = 127;

bool hostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

bool ipv6Character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// Five digits at most, so the number fits an unsigned before the range check: 99999 is read and
// then refused. from_chars takes no sign or blank here, and text left over, as in "91x", is
// refused too.
std::optional<uint16_t> portNumber(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

// HOST[:PORT] of a network destination, into d.host and d.port.
std::optional<PrinterDestination> hostAndPort(std::string_view rest, PrinterDestination d) {
    // `rest` is consumed from the front: once the host is removed it must be empty or begin with
    // the port's colon.
    std::string_view host, port;
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // For "[::1]:9101" the bracket closes at index 4, so the host is the 3 characters from
        // index 1, and removing 5 leaves ":9101".
        host = rest.substr(1, close - 1);
        for (char c : host)
            if (!ipv6Character(c)) return std::nullopt;
        rest.remove_prefix(close + 1);
        if (!rest.empty() && rest.front() != ':') return std::nullopt;
    } else {
        // Without a colon, find gives npos and the whole rest is the host. An IPv6 address without
        // brackets fails: "fe80::1" splits into host "fe80" and port ":1".
        host = rest.substr(0, rest.find(':'));
        for (char c : host)
            if (!hostCharacter(c)) return std::nullopt;
        rest.remove_prefix(host.size());
    }
    // Catches "", ":9100" and "[]", whose character loops had nothing to refuse.
    if (host.empty()) return std::nullopt;
    // A colon with nothing after it is refused by portNumber; without a colon the port the caller
    // put in `d` stays.
    if (!rest.empty()) {
        port = rest.substr(1);
        const auto number = portNumber(port);
        if (!number) return std::nullopt;
        d.port = *number;
    }
    d.host = std::string(host);
    return d;
}

std::optional<PrinterDestination> socketDestination(std::string_view rest) {
    PrinterDestination d;
    d.kind = PrinterDestination::Kind::socket;
    return hostAndPort(rest, d);
}

// The first slash ends the host part and belongs to the resource: "printer:8631/ipp/print" gives
// port 8631 and "/ipp/print". A slash alone is enough of a path.
std::optional<PrinterDestination> ippDestination(std::string_view rest, bool tls) {
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view resource = rest.substr(slash);
    if (resource.size() > longestResource) return std::nullopt;
    for (char c : resource) {
        // Bytes from 80h up are refused whether char is signed (then they are below ' ') or
        // unsigned (then above '~').
        if (c <= ' ' || c > '~' || std::string_view("\\'\"#").find(c) != std::string_view::npos) return std::nullopt;
    }
    PrinterDestination d;
    d.kind = PrinterDestination::Kind::ipp;
    // Set before hostAndPort runs, which overwrites it only when the address names a port;
    // otherwise the struct's 9100 would stay.
    d.port = ippPort;
    d.tls = tls;
    d.resource = std::string(resource);
    return hostAndPort(rest.substr(0, slash), d);
}

std::optional<PrinterDestination> cupsDestination(std::string_view queue) {
    if (queue.empty() || queue.size() > longestQueueName) return std::nullopt;
    for (char c : queue) {
        if (c <= ' ' || c > '~') return std::nullopt;
        if (std::string_view("/\\?'\"#").find(c) != std::string_view::npos) return std::nullopt;
    }
    PrinterDestination d;
    d.kind = PrinterDestination::Kind::cups;
    d.queue = std::string(queue);
    return d;
}

}  // namespace

std::optional<PrinterDestination> parsePrinterDestination(std::string_view text) {
    if (text.starts_with(socketPrefix)) return socketDestination(text.substr(socketPrefix.size()));
    if (text.starts_with(cupsPrefix)) return cupsDestination(text.substr(cupsPrefix.size()));
    if (text.starts_with(ippPrefix)) return ippDestination(text.substr(ippPrefix.size()), false);
    if (text.starts_with(ippsPrefix)) return ippDestination(text.substr(ippsPrefix.size()), true);
    // A NUL would end the path early wherever it is passed on as a C string.
    if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
    PrinterDestination d;
    d.path = std::string(text);
    return d;
}

std::optional<PrinterFormat> parsePrinterFormat(std::string_view text) {
    if (text == "auto") return PrinterFormat::automatic;
    if (text == "escp") return PrinterFormat::escp;
    if (text == "raster") return PrinterFormat::raster;
    if (text == "zpl") return PrinterFormat::zpl;
    if (text == "epl2") return PrinterFormat::epl2;
    return std::nullopt;
}

std::optional<int> parseLabelPrinterResolution(std::string_view text) {
    if (text == "203") return 203;
    if (text == "300") return 300;
    if (text == "600") return 600;
    return std::nullopt;
}

// The checks build on each other: after the first only paths and sockets are left, and after the
// second the media is known to be given.
std::string labelLanguageRefusal(const PrinterDestination& destination, std::string_view formatSetting,
                                 std::string_view media, std::string_view mediaSetting) {
    if (takesRenderedPages(destination))
        return std::string(formatSetting) +
               " goes to a destination that takes raw bytes (a device, FIFO, file or socket://); "
               "cups:QUEUE and ipp:// printers take rendered pages (raster)";
    if (media.empty()) {
        // With an error code, a path that does not exist raises no exception; it counts as no
        // character device, so the media must be named.
        std::error_code unread;
        if (destination.kind == PrinterDestination::Kind::socket ||
            std::filesystem::is_character_file(destination.path, unread))
            return {};
        return std::string(formatSetting) +
               " lays labels out for the printer's stock, which a FIFO or file cannot be asked (a ZPL or EPL2 "
               "printer on socket:// or a device is): " +
               std::string(mediaSetting) + " is missing (a label stock's PWG name such as oe_4x1-label_4x1in)";
    }
    // The name is always set, but the width and height only when the name yields a size; otherwise
    // isSheet sees their defaults.
    labelpage::PageMedia probe;
    probe.name = std::string(media);
    if (const auto size = labelpage::mediaSizeOfName(media)) {
        probe.width = size->width;
        probe.height = size->height;
    }
    if (labelpage::isSheet(probe))
        return std::string(formatSetting) + " prints on label stock: " + std::string(mediaSetting) + "=" +
               std::string(media) + " is sheet paper";
    return {};
}

std::string shownDestination(std::string_view text) { return withControlBytesEscaped(text); }

bool takesRenderedPages(const PrinterDestination& destination) {
    return destination.kind == PrinterDestination::Kind::cups || destination.kind == PrinterDestination::Kind::ipp;
}

// Only the printer's setting is escaped, since it can carry a path with any bytes but NUL; the
// format's setting goes in as given.
std::string renderedPagesRefusal(const PrinterDestination& destination, std::string_view formatSetting,
                                 std::string_view printerSetting) {
    if (takesRenderedPages(destination)) return {};
    return std::string(formatSetting) + " does not suit " + withControlBytesEscaped(printerSetting) +
           ": rendered pages go only to cups:QUEUE and ipp:// printers, which can be asked what pages they take; "
           "a device, FIFO, file or socket:// printer gets the byte stream (auto or escp)";
}

}  // namespace tav
