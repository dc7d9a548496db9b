#pragma once
// Where LPT1: goes, as TAVOMIRE_PRINTER spells it:
//
//   a path                 a character device (a parallel, USB or serial
//                          printer), a FIFO read by a virtual printer, or a
//                          capture file that every run appends to
//   socket://HOST[:PORT]   a network printer's raw port (AppSocket), 9100
//                          unless given; HOST a name, an IPv4 address or an
//                          IPv6 address in brackets
//   cups:QUEUE             a CUPS queue, one raw job a run
//
// A path that would begin with "socket://" or "cups:" is written with "./".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

struct PrinterDestination {
    enum class Kind { path, socket, cups };
    Kind kind = Kind::path;
    std::string path;  // Kind::path
    std::string host;  // Kind::socket, without brackets
    uint16_t port = 9100;
    std::string queue;  // Kind::cups
};

inline constexpr uint16_t rawPrinterPort = 9100;

// What TAVOMIRE_PRINTER accepts, for the message that refuses a value.
inline constexpr std::string_view printerDestinationForms =
    "a device, FIFO or file path, socket://HOST[:PORT] or cups:QUEUE";

// Nothing when the text is not a destination: an empty one, a socket address
// without a host or with a port outside 1 to 65535, or a queue name CUPS
// would not take (1 to 127 printable characters without blanks, / \ ? ' " #).
std::optional<PrinterDestination> parsePrinterDestination(std::string_view text);

// The text shown for a destination in messages: every byte outside printable
// ASCII as \xHH (withControlBytesEscaped).
std::string shownDestination(std::string_view text);

}  // namespace tav
