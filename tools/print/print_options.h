#pragma once
// The command line of tavomire-print, read as getopt_long reads it:
//   tavomire-print [OPTIONS] CODE [TEXT]
//   tavomire-print [OPTIONS] --from LIST.csv
//   tavomire-print [OPTIONS] --database [DIR] CODE
//   tavomire-print [OPTIONS] --database [DIR] --from LIST.csv
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/print/label_line.h"

namespace tav::print {

struct PrintOptions {
    RunDefaults defaults;
    std::optional<std::string> printer;    // --printer or --output; nothing: TAVOMIRE_PRINTER, then LPT1.PRN
    std::optional<double> timeoutSeconds;  // nothing: TAVOMIRE_PRINTER_TIMEOUT, then 20
    std::optional<std::string> media;      // --media; nothing: TAVOMIRE_MEDIA, then the printer's
    std::optional<std::string> format;     // --format; nothing: TAVOMIRE_PRINTER_FORMAT, then auto
    std::optional<std::string> listPath;   // --from; "-" is standard input
    std::string code, text;                // without --from: the one run's (UTF-8)
    // --database: the directory of the product set (the current one unless
    // given); --description and --price choose the text line.
    std::optional<std::string> databaseDirectory;
    bool descriptions = false, prices = false;
    long startAt = 1;
    // Rendered label pages to a file (label_files.h): -o FILE with --format
    // png, pdf or raster; the symbology, the resolution and the sheet.
    std::optional<std::string> outputFile;  // -o, not -p
    std::optional<std::string> symbology;   // --symbology; nothing: TAVOMIRE_SYMBOLOGY, then auto
    std::optional<int> resolution;          // --resolution; nothing: 203
    std::optional<std::string> sheet;       // --sheet
    std::optional<int> startLabel;          // --start-label
    bool quiet = false;
    bool dryRun = false;
    bool help = false;
    bool version = false;
};

struct ParsedCommandLine {
    PrintOptions options;
    std::string problem;  // not empty: the command line is refused with it
};

ParsedCommandLine parseCommandLine(int argc, char** argv);

// The printer that -o - and -p - name.
inline constexpr std::string_view standardOutput = "/dev/stdout";

extern const char* const usageText;

}  // namespace tav::print
