#pragma once
// The program's settings, read from the environment before the screen is
// taken. There is no command line and no configuration file.
//
//   TAVOMIRE_PRINTER          where LPT1: goes (platform/printer_destination.h); LPT1.PRN
//   TAVOMIRE_PRINTER_FORMAT   auto, escp, raster, zpl or epl2 (platform/printer_destination.h); auto
//   TAVOMIRE_MEDIA            a rendered printer's media, a PWG media name; the printer's
//   TAVOMIRE_PRINTER_RESOLUTION  a ZPL or EPL2 printer's dots per inch: 203, 300 or 600; 203
//   TAVOMIRE_SYMBOLOGY        the labels' symbology (platform/printer_label/printer_label.h); auto
//   TAVOMIRE_PRINTER_TIMEOUT  seconds without progress before error 24 (0: none); 20
//   TAVOMIRE_DISPLAY          colour, mode2 or mono; otherwise from the terminal
//   TAVOMIRE_MEMORY_TOP       availableMemoryTop as a byte address; 655359
//
// A variable that is unset or empty takes its default.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printer_destination.h"
#include "platform/printer_label/printer_label.h"

namespace tav {

enum class DisplayChoice { colour, mode2, mono };

struct Settings {
    std::string printer = "LPT1.PRN";
    PrinterFormat printerFormat = PrinterFormat::automatic;
    std::string media;                                           // empty: the printer's ready, else default media
    int labelPrinterResolution = defaultLabelPrinterResolution;  // zpl, epl2
    LabelSymbology symbology = LabelSymbology::automatic;
    double printerTimeoutSeconds = 20;
    std::optional<DisplayChoice> display;  // nothing: ask the terminal
    uint32_t memoryTop = 655359;
};

inline constexpr double longestPrinterTimeoutSeconds = 86400;
inline constexpr uint32_t highestMemoryTop = 0xFFFFF;

// A printer time-out as TAVOMIRE_PRINTER_TIMEOUT spells it: seconds, 0 to
// 86400, digits with an optional fraction; nothing for anything else.
std::optional<double> parsePrinterTimeout(std::string_view text);
inline constexpr std::string_view printerTimeoutForms =
    "a number of seconds from 0 to 86400 (0: no time-out), such as 20 or 2.5";

struct SettingsResult {
    std::optional<Settings> settings;
    std::string error;  // one line naming the variable and what it accepts
};

// Looks the variables up through `lookup` (nothing: not set).
SettingsResult parseSettings(const std::function<std::optional<std::string>(std::string_view name)>& lookup);

// The same from the process environment; rendered pages
// (TAVOMIRE_PRINTER_FORMAT=raster) to a printer that cannot be asked what
// pages it takes are refused as well, and so is a label printer's own
// language (zpl, epl2) without a media or to a destination that takes jobs.
SettingsResult settingsFromEnvironment();

}  // namespace tav
