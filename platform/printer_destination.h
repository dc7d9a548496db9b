#pragma once
// Where LPT1: goes, as TAVOMIRE_PRINTER spells it:
//
//   a path                 a character device (a parallel, USB or serial
//                          printer), a FIFO read by a virtual printer, or a
//                          capture file that every run appends to
//   socket://HOST[:PORT]   a network printer's raw port (AppSocket), 9100
//                          unless given; HOST a name, an IPv4 address or an
//                          IPv6 address in brackets
//   cups:QUEUE             a CUPS queue, one job a run: raw bytes for a raw
//                          queue, rendered pages for a queue with a driver
//   ipp://HOST[:PORT]/PATH an IPP Everywhere printer or printer application,
//   ipps://HOST[:PORT]/PATH  port 631 unless given; ipps with TLS
//
// A path that would begin with "socket://", "cups:", "ipp://" or "ipps://" is
// written with "./".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

struct PrinterDestination {
    enum class Kind { path, socket, cups, ipp };
    Kind kind = Kind::path;
    std::string path;  // Kind::path
    std::string host;  // Kind::socket and Kind::ipp, without brackets
    uint16_t port = 9100;
    std::string queue;     // Kind::cups
    std::string resource;  // Kind::ipp: the path, from its "/"
    bool tls = false;      // Kind::ipp: ipps
};

inline constexpr uint16_t ippPort = 631;

// What a run sends: the 9-pin byte stream, pages rendered at the printer's
// resolution, or (automatic) ESC/P to raw queues and destinations that take
// only raw bytes and pages to the others; or a label printer's own language
// (zpl, epl2) to a destination that takes raw bytes, each label's page made
// for the media given and sent as one label of that language.
enum class PrinterFormat { automatic, escp, raster, zpl, epl2 };

// TAVOMIRE_PRINTER_FORMAT: auto, escp, raster, zpl or epl2.
std::optional<PrinterFormat> parsePrinterFormat(std::string_view text);
inline constexpr std::string_view printerFormatForms = "auto, escp, raster, zpl or epl2";

// ZPL or EPL2: a label printer driven in its own language.
inline bool isLabelLanguage(PrinterFormat format) {
    return format == PrinterFormat::zpl || format == PrinterFormat::epl2;
}

// The dots per inch a label printer in its own language may have
// (TAVOMIRE_PRINTER_RESOLUTION); nothing for any other value.
std::optional<int> parseLabelPrinterResolution(std::string_view text);
inline constexpr std::string_view labelPrinterResolutionForms = "203, 300 or 600 (dots per inch)";
inline constexpr int defaultLabelPrinterResolution = 203;

// Why a run in a label printer's own language cannot go as asked: a
// destination that takes jobs rather than raw bytes (cups:, ipp://), sheet
// media, or no media where the printer cannot be asked its stock: a FIFO
// or file (a ZPL or EPL2 printer on a network port or a character device, a
// USB or serial port, is asked at the run). Empty when it can.
// `formatSetting` and `mediaSetting` name how they were given
// ("--format zpl", "TAVOMIRE_MEDIA").
std::string labelLanguageRefusal(const PrinterDestination& destination, std::string_view formatSetting,
                                 std::string_view media, std::string_view mediaSetting);

inline constexpr uint16_t rawPrinterPort = 9100;

// Whether the destination can be asked what pages it takes, so that rendered
// pages can go to it: a CUPS queue or an IPP printer. A device, a FIFO, a
// file or a raw port takes the byte stream only.
bool takesRenderedPages(const PrinterDestination& destination);

// Why rendered pages cannot go to `destination` (a destination that
// takesRenderedPages refuses nothing: the text is empty). `formatSetting`
// is how the format was given ("--format raster"), `printerSetting` how the
// destination was ("TAVOMIRE_PRINTER=/dev/usb/lp0").
std::string renderedPagesRefusal(const PrinterDestination& destination, std::string_view formatSetting,
                                 std::string_view printerSetting);

// What TAVOMIRE_PRINTER accepts, for the message that refuses a value.
inline constexpr std::string_view printerDestinationForms =
    "a device, FIFO or file path, socket://HOST[:PORT], cups:QUEUE, ipp://HOST[:PORT]/PATH or ipps://HOST[:PORT]/PATH";

// Nothing when the text is not a destination: an empty one, a socket address
// without a host or with a port outside 1 to 65535, or a queue name CUPS
// would not take (1 to 127 printable characters without blanks, / \ ? ' " #),
// an IPP address without a host or a path (printable characters without
// blanks, quotes, backslashes and #, at most 1023).
std::optional<PrinterDestination> parsePrinterDestination(std::string_view text);

// The text shown for a destination in messages: every byte outside printable
// ASCII as \xHH (withControlBytesEscaped).
std::string shownDestination(std::string_view text);

}  // namespace tav
