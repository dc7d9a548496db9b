/*
 * Turns the argument vector into a filled PrintOptions, or into one message saying why the command
 * line is refused, and holds the help text that describes the same options. Control runs through a
 * getopt_long loop that checks each value as it meets it, then through a chain of tests on the
 * words left over. The first problem ends the parse, so a result carries at most one message,
 * beside whatever options were stored before it. The loop relies on getopt's global state (optind,
 * optarg, optopt), which is reset at the start and read again when an error is worded.
 */
#include "tools/print/print_options.h"

#include <getopt.h>

#include "base/message_text.h"
#include "platform/label_page/die_cut_sheets.h"
#include "platform/label_page/page_media.h"
#include "platform/printer_destination.h"
#include "platform/settings.h"
#include "subsystems/labels/label_options.h"
#include "subsystems/labels/label_request.h"
#include "subsystems/symbology/symbology_name.h"
#include "tools/print/database_mode.h"

namespace tav::print {

// The ranges and choices here are written by hand and nothing ties them to the checks in
// parseCommandLine. A changed limit, such as 1 to 5 for --size or 100 to 2400 for --resolution,
// has to be changed in the case, in its refusal message and here.
const char* const usageText =
    "usage: tavomire-print [OPTIONS] CODE [TEXT]\n"
    "       tavomire-print [OPTIONS] --from LIST.csv\n"
    "       tavomire-print [OPTIONS] --database [DIR] CODE\n"
    "       tavomire-print [OPTIONS] --database [DIR] --from LIST.csv\n"
    "Prints bar-code labels without the screen, byte for byte as tavomire\n"
    "prints them: one run of the code CODE with the text line TEXT, or one run per\n"
    "line of LIST.csv (- for standard input), a line being code,text,count,size\n"
    "(an optional header line names them; empty or missing count and size take\n"
    "the options' values). Codes: 1 to 50 characters, letters printed in upper\n"
    "case; text lines: up to 50 characters (UTF-8, converted to code page 437).\n"
    "Everything is checked before the first byte is sent; the whole invocation is\n"
    "one printer session.\n"
    "With --database, the labels of products in the product files of DIR (the\n"
    "current directory unless given): one code, or a list whose lines are\n"
    "code,count,size; each code is looked up as tavomire's database flow looks it\n"
    "up, and its labels carry the text line that flow prints for it.\n"
    "  -c, --count N        labels per run, 1 to 999 (1)\n"
    "  -s, --size N         bar code size, 1 to 5 (1)\n"
    "      --no-bar-codes   labels without bar codes (codes are not checked)\n"
    "  -p, --printer DEST   a device, FIFO or file path, socket://HOST[:PORT],\n"
    "                       cups:QUEUE, ipp://HOST[:PORT]/PATH, ipps://... or -\n"
    "                       for standard output (TAVOMIRE_PRINTER, then LPT1.PRN)\n"
    "      --format F       auto, escp, raster, zpl or epl2: what the printer gets\n"
    "                       (TAVOMIRE_PRINTER_FORMAT, then auto); zpl and epl2 go\n"
    "                       to raw destinations and need --media (a ZPL or EPL2\n"
    "                       printer on a port or device says its own); with -o\n"
    "                       FILE, png, pdf or raster: rendered label pages to the\n"
    "                       file\n"
    "      --media NAME     a rendered printer's media, a PWG name such as\n"
    "                       oe_4x1-label_4x1in (TAVOMIRE_MEDIA, then the printer's)\n"
    "  -o, --output FILE    the same as --printer FILE; - is standard output\n"
    "      --symbology NAME auto, code39, ean13, upca, ean8, code128 or qr: the\n"
    "                       labels' symbol on any printer or in a file, each\n"
    "                       code checked by it (TAVOMIRE_SYMBOLOGY, then auto)\n"
    "      --sheet NAME     labels on office sheets: avery-5160, avery-5163,\n"
    "                       avery-5167, avery-l7160 or avery-l7651 (no --media),\n"
    "                       in a file or to a printer that takes pages\n"
    "                       (TAVOMIRE_SHEET)\n"
    "      --start-label N  with --sheet: the first sheet's first free label\n"
    "                       (TAVOMIRE_START_LABEL, then 1)\n"
    "Rendered label pages to a file (--format png, pdf or raster with -o FILE):\n"
    "      --resolution N   dots per inch, 100 to 2400 (203); also a zpl or epl2\n"
    "                       printer's (TAVOMIRE_PRINTER_RESOLUTION, then 203)\n"
    "      --timeout SECONDS  seconds the printer may take no byte, 0 to 86400,\n"
    "                       0: none (TAVOMIRE_PRINTER_TIMEOUT, then 20)\n"
    "      --from LIST.csv  the runs of a list\n"
    "      --database[=DIR] the products of the product files in DIR (.)\n"
    "      --description    with --database: the text line holds the description\n"
    "      --price          with --database: the text line holds the price (both:\n"
    "                       the description, three blanks and the price)\n"
    "      --start-at N     begin at label N of the whole invocation (resumes a\n"
    "                       run that failed)\n"
    "      --dry-run        check everything and list the runs; print nothing\n"
    "  -q, --quiet          no progress on standard error\n"
    "  -h, --help           show this and exit\n"
    "      --version        show the version and exit\n"
    "Exit status: 0 printed, 1 the printer failed or the run was stopped (the\n"
    "message tells how many labels were printed), or the search routine failed,\n"
    "2 a bad command line or list, a missing product set, a code that names no\n"
    "product or a label that does not fit the printer's media (nothing printed).\n";

namespace {

// Numbering starts at 256, above any single-byte letter, so a long-only option can never be
// mistaken for a short one in the switch. The enum is unscoped because the values go straight into
// the int field of the option table and into the case labels.
enum LongOnly {
    noBarCodes = 256,
    timeout,
    from,
    startAt,
    dryRun,
    version,
    database,
    description,
    price,
    media,
    format,
    symbologyOption,
    resolutionOption,
    sheetOption,
    startLabelOption
};

// The option getopt stopped at: its own letter within a cluster ("-qx" is
// "-x"), or the word as given.
std::string optionNamed(char** argv) {
    // getopt has normally moved optind past the word it complains about, hence the minus one.
    const std::string_view word = argv[optind - 1];
    // The test for "--" comes first because a long option lacking its value leaves its table value
    // in optopt: a final "--count" sets optopt to 'c' and would otherwise be reported as "-c",
    // which the user never typed. The range test keeps the cast below to real one-byte letters.
    if (word.starts_with("--") || optopt <= 0 || optopt >= 256) return quotedForMessage(word);
    return quotedForMessage(std::string("-") + static_cast<char>(optopt));
}

// Builds the common refusal sentence, for instance --count takes a number from 1 to 999, not "0".
// The value is user input, so it goes through quotedForMessage.
std::string needs(const char* option, std::string_view accepts, std::string_view value) {
    return std::string(option) + " takes " + std::string(accepts) + ", not " + quotedForMessage(value);
}

}  // namespace

// Returns with problem empty when the line is accepted. When an option other than --from is
// repeated, the later value replaces the earlier one.
ParsedCommandLine parseCommandLine(int argc, char** argv) {
    // Every flag pointer is null, so getopt_long returns the last column: a letter shares the case
    // of its short option, an enumerator has its own. The all-zero entry ends the table and must
    // stay last. getopt_long also accepts unambiguous prefixes, so a new name can make a shortened
    // one ambiguous, as "--start" already is between start-at and start-label.
    static const option longOptions[] = {{"count", required_argument, nullptr, 'c'},
                                         {"size", required_argument, nullptr, 's'},
                                         {"no-bar-codes", no_argument, nullptr, noBarCodes},
                                         {"printer", required_argument, nullptr, 'p'},
                                         {"output", required_argument, nullptr, 'o'},
                                         {"timeout", required_argument, nullptr, timeout},
                                         {"media", required_argument, nullptr, media},
                                         {"format", required_argument, nullptr, format},
                                         {"from", required_argument, nullptr, from},
                                         {"start-at", required_argument, nullptr, startAt},
                                         {"dry-run", no_argument, nullptr, dryRun},
                                         {"quiet", no_argument, nullptr, 'q'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {"version", no_argument, nullptr, version},
                                         {"database", optional_argument, nullptr, database},
                                         {"description", no_argument, nullptr, description},
                                         {"price", no_argument, nullptr, price},
                                         {"symbology", required_argument, nullptr, symbologyOption},
                                         {"resolution", required_argument, nullptr, resolutionOption},
                                         {"sheet", required_argument, nullptr, sheetOption},
                                         {"start-label", required_argument, nullptr, startLabelOption},
                                         {nullptr, 0, nullptr, 0}};
    ParsedCommandLine parsed;
    PrintOptions& o = parsed.options;
    // Captures by reference but returns a copy of parsed, so each "return refuse(...)" leaves the
    // function with the message and the options read so far.
    auto refuse = [&](std::string problem) {
        parsed.problem = std::move(problem);
        return parsed;
    };
    // Silences getopt's own messages on standard error; the refusals below take their place.
    opterr = 0;
    // Zero, not one, makes the GNU getopt start afresh, so the function can be called more than
    // once in a process.
    optind = 0;
    int c;
    // The leading colon makes a missing value come back as ':' instead of '?', which lets the two
    // errors be worded differently.
    while ((c = getopt_long(argc, argv, ":c:s:p:o:qh", longOptions, nullptr)) != -1) {
        // optarg is null for options without a value, and a string_view must not be built from a
        // null pointer.
        const std::string_view value = optarg ? optarg : "";
        switch (c) {
        case 'c':
            if (auto n = numberFrom(value, 1, mostLabels))
                o.defaults.count = *n;
            else
                return refuse(needs("--count", "a number from 1 to 999", value));
            break;
        case 's':
            if (auto n = numberFrom(value, 1, largestBarCodeSize))
                o.defaults.size = *n;
            else
                return refuse(needs("--size", "a bar code size from 1 to 5", value));
            break;
        case noBarCodes: o.defaults.barCodes = false; break;
        case 'p':
        case 'o':
            // Handled before the destination check and leaves the switch at once, so "-o -" sets
            // the printer but not outputFile.
            if (value == "-") {
                o.printer = std::string(standardOutput);
                break;
            }
            if (!parsePrinterDestination(value))
                return refuse(needs(c == 'p' ? "--printer" : "--output", printerDestinationForms, value));
            o.printer = std::string(value);
            // Both letters set the printer; outputFile additionally records that the destination
            // came from -o.
            if (c == 'o') o.outputFile = o.printer;
            break;
        case timeout:
            o.timeoutSeconds = parsePrinterTimeout(value);
            // Tests whether a number was parsed, not whether it is nonzero, so a parsed timeout of
            // 0 is kept.
            if (!o.timeoutSeconds) return refuse(needs("--timeout", printerTimeoutForms, value));
            break;
        case media:
            if (!labelpage::mediaSizeOfName(value)) return refuse(needs("--media", labelpage::mediaNameForms, value));
            o.media = std::string(value);
            break;
        case format:
            // png and pdf are accepted beside the names parsePrinterFormat knows. Just the name is
            // judged here, not whether -o FILE accompanies it.
            if (!parsePrinterFormat(value) && value != "png" && value != "pdf")
                return refuse(needs("--format", "auto, escp, raster, zpl or epl2, or with -o FILE png or pdf", value));
            o.format = std::string(value);
            break;
        case from:
            // Unlike the other options, a second list is refused rather than replacing the first.
            if (o.listPath) return refuse("--from is given twice; one list an invocation");
            o.listPath = std::string(value);
            break;
        case startAt:
            // The upper bound of nine digits fits a 32-bit long.
            if (auto n = numberFrom(value, 1, 999999999))
                o.startAt = *n;
            else
                return refuse(needs("--start-at", "a label number from 1", value));
            break;
        case dryRun: o.dryRun = true; break;
        case 'q': o.quiet = true; break;
        case 'h': o.help = true; break;
        case version: o.version = true; break;
        // An optional argument is taken only from the form --database=DIR. In "--database DIR" the
        // DIR stays among the operands for takeDatabaseOperands. Without a value an empty string
        // is stored, which still marks the option as given.
        case database: o.databaseDirectory = optarg ? std::string(value) : std::string(); break;
        case description: o.descriptions = true; break;
        case price: o.prices = true; break;
        case symbologyOption:
            // Parsed only to check the name; the text itself is stored.
            if (!symbology::parseSymbologyChoice(value))
                return refuse(needs("--symbology", symbology::symbologyChoices, value));
            o.symbology = std::string(value);
            break;
        case resolutionOption:
            if (auto n = numberFrom(value, 100, 2400))
                o.resolution = *n;
            else
                return refuse(needs("--resolution", "dots per inch from 100 to 2400", value));
            break;
        case sheetOption:
            if (!labelpage::labelSheetNamed(value)) return refuse(needs("--sheet", labelpage::sheetNames, value));
            o.sheet = std::string(value);
            break;
        case startLabelOption:
            // Not compared with the chosen sheet here; --sheet may still follow on the command
            // line.
            if (auto n = numberFrom(value, 1, 999))
                o.startLabel = *n;
            else
                return refuse(needs("--start-label", "a label number from 1", value));
            break;
        case ':': return refuse("the option " + optionNamed(argv) + " needs a value");
        default:
            // "-n" is no option, but gets a hint towards the two options it could be meant for.
            if (optopt == 'n') return refuse("unknown option \"-n\" (the dry run is --dry-run; copies are -c)");
            return refuse("unknown option " + optionNamed(argv));
        }
    }
    // Comes before the operand tests, so "--help" alone is not refused for lacking a CODE. A bad
    // option anywhere on the line has already been refused in the loop.
    if (o.help || o.version) return parsed;
    // GNU getopt moves non-option words behind the options, so what starts at optind is all the
    // operands, even those typed between options.
    const std::vector<std::string> operands(argv + optind, argv + argc);
    // Must precede the tests below: --description and --price are refused there, and the operands
    // follow other rules with a database. An empty string from takeDatabaseOperands means
    // accepted.
    if (o.databaseDirectory) {
        parsed.problem = takeDatabaseOperands(o, operands);
        return parsed;
    }
    if (o.descriptions || o.prices) return refuse("--description and --price take their text from --database");
    if (o.listPath) {
        if (!operands.empty())
            return refuse("a list (--from) takes no CODE, not " + quotedForMessage(operands.front()));
        return parsed;
    }
    if (operands.empty()) return refuse("expected CODE [TEXT] or --from LIST.csv");
    // Usually an unquoted text: A1 BRASS HINGE gives three operands, and the message names the
    // third, HINGE, and suggests quotes.
    if (operands.size() > 2)
        return refuse("expected CODE [TEXT], not also " + quotedForMessage(operands[2]) +
                      " (a text line with blanks is one argument in quotes)");
    o.code = operands[0];
    // With a single operand the text stays empty.
    if (operands.size() == 2) o.text = operands[1];
    return parsed;
}

}  // namespace tav::print
