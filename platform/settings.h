#pragma once
// The program's settings, read from the environment before the screen is
// taken. There is no command line and no configuration file.
//
//   TAVOMIRE_PRINTER          where LPT1: goes (platform/printer_destination.h); LPT1.PRN
//   TAVOMIRE_PRINTER_FORMAT   auto, escp, raster, zpl or epl2 (platform/printer_destination.h); auto
//   TAVOMIRE_MEDIA            a rendered printer's media, a PWG media name; the printer's
//   TAVOMIRE_SHEET            sheets of die-cut labels on a printer that takes pages
//                             (platform/label_page/die_cut_sheets.h); none
//   TAVOMIRE_START_LABEL      with TAVOMIRE_SHEET: the first free label of the sheet loaded; 1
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

#include "platform/label_page/die_cut_sheets.h"
#include "platform/printer_destination.h"
#include "platform/printer_label/printer_label.h"

namespace tav {

enum class DisplayChoice { colour, mode2, mono };

struct Settings {
    std::string printer = "LPT1.PRN";
    PrinterFormat printerFormat = PrinterFormat::automatic;
    std::string media;                                           // empty: the printer's ready, else default media
    std::optional<labelpage::LabelSheet> sheet;                  // labels on sheets of die-cut labels
    int startLabel = 1;                                          // the first free label of the sheet loaded
    int labelPrinterResolution = defaultLabelPrinterResolution;  // zpl, epl2
    bool labelPrinterResolutionGiven = false;                    // set, not the default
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

// A sheet's first free label as TAVOMIRE_START_LABEL and --start-label spell
// it: 1 to the sheet's labels, in digits; nothing for anything else.
std::optional<int> parseStartLabel(std::string_view text, const labelpage::LabelSheet& sheet);

// Why sheets of labels cannot go to the destination in the format (a
// destination that takes no pages, or a format of raw bytes), naming the
// settings as `sheetNamed`, `formatNamed` and `destinationNamed` say
// ("TAVOMIRE_SHEET=avery-5160", "--format escp", "--printer /dev/lp0");
// empty when they can.
std::string sheetRefusal(const PrinterDestination& destination, PrinterFormat format, const std::string& sheetNamed,
                         const std::string& formatNamed, const std::string& destinationNamed);

// The same from the process environment; rendered pages
// (TAVOMIRE_PRINTER_FORMAT=raster) to a printer that cannot be asked what
// pages it takes are refused as well, and so is a label printer's own
// language (zpl, epl2) without a media or to a destination that takes jobs.
SettingsResult settingsFromEnvironment();

}  // namespace tav
