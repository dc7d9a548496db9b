/*
 * Turns the words of the command line into a PreviewOptions, or raises UsageError with a message
 * naming what could not be taken. parseOptions first scans the options with getopt_long, checking
 * each value as it is met, then takes the operands left over as INPUT and OUTPUT. Rules between
 * options are checked last, since options may come in any order and a later one can settle whether
 * an earlier one was allowed. The scan works through getopt's global variables (optind, opterr,
 * optopt, optarg), so two calls must not run at the same time.
 */
#include "tools/preview/preview_options.h"

#include <getopt.h>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/label_page/page_media.h"
#include "subsystems/symbology/symbology_name.h"

namespace tav::preview {
namespace {

// Gives the extension with its dot, in lower case, or an empty string when the last path component
// has none. A dot before the last slash belongs to a directory: "out.d/labels" has no extension,
// while "out/Labels.PNG" gives ".png".
std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Parses the whole of `text` as one number within [low, high], both ends allowed. strtod stops at
// the first character it cannot use, so comparing `end` with the end of the text refuses "8in",
// and the test for empty text is needed because there both pointers are equal. isfinite is needed
// for "nan", which compares false with both bounds and would otherwise pass.
double number(const std::string& option, const std::string& text, double low, double high) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value < low || value > high) {
        char range[96];
        std::snprintf(range, sizeof range, "%g to %g", low, high);
        throw UsageError(option + " takes a number from " + range + ", not \"" + text + "\"");
    }
    return value;
}

// Numbering starts at 1000 to stay clear of the characters getopt_long also returns: 'h', ':' and
// '?'. The order matters: parseOptions takes the run from dpiOption to dotDiameterOption as the
// options of the 9-pin paper, so a new paper option belongs inside that run and any other outside
// it.
enum Option : int {
    checkOption = 1000,
    dpiOption,
    paperWidthOption,
    pageLengthOption,
    leftMarginOption,
    topMarginOption,
    dotDiameterOption,
    mediaOption,
    resolutionOption,
    symbologyOption
};

// The null third field makes getopt_long return the fourth, the number parseOptions switches on.
// --help returns 'h' and so shares the case of -h. The row of zeros ends the table and must stay
// last.
const option longOptions[] = {{"check", no_argument, nullptr, checkOption},
                              {"dpi", required_argument, nullptr, dpiOption},
                              {"paper-width", required_argument, nullptr, paperWidthOption},
                              {"page-length", required_argument, nullptr, pageLengthOption},
                              {"left-margin", required_argument, nullptr, leftMarginOption},
                              {"top-margin", required_argument, nullptr, topMarginOption},
                              {"dot-diameter", required_argument, nullptr, dotDiameterOption},
                              {"media", required_argument, nullptr, mediaOption},
                              {"resolution", required_argument, nullptr, resolutionOption},
                              {"symbology", required_argument, nullptr, symbologyOption},
                              {"help", no_argument, nullptr, 'h'},
                              {nullptr, 0, nullptr, 0}};

}  // namespace

// The ranges and defaults in this text are typed by hand. When a default in PreviewOptions or a
// bound in parseOptions changes, such as 100 to 2400 for --resolution, the text has to be changed
// with it.
const char* helpText() {
    return "Usage: tavomire-preview [OPTIONS] INPUT OUTPUT\n"
           "       tavomire-preview --check [OPTIONS] INPUT [OUTPUT]\n"
           "       tavomire-preview --media NAME [--resolution N] [--symbology S] INPUT OUTPUT.png\n"
           "\n"
           "Shows what a 9-pin dot-matrix printer would print from a captured printer\n"
           "stream (for example LPT1.PRN, or - for standard input): every fired pin a\n"
           "round dot, bars as the solid shapes their touching dots make, text in the\n"
           "printer's 10-characters-per-inch draft font.  Each page is the paper.\n"
           "OUTPUT ending in .png writes PNG images: OUTPUT itself for a one-page stream,\n"
           "else one file per page numbered to sort, -001, -002, ... before the extension\n"
           "(labels-001.png).  OUTPUT ending in .pdf writes one PDF document.\n"
           "\n"
           "Options (--opt=value or --opt value; -- ends the options):\n"
           "  --check              decode every bar code across the middle of its bars, as\n"
           "                       a scanner would (Code 39), and print what it reads, in\n"
           "                       print order; a bar code not wholly on the paper fails;\n"
           "                       a quiet zone under 10 narrow elements is a warning\n"
           "  --dpi N              PNG resolution in dots per inch (default 300)\n"
           "  --paper-width IN     paper width in inches (default 8)\n"
           "  --page-length IN     page length in inches (default 11); a label that does\n"
           "                       not fit on the rest of a page starts the next one\n"
           "  --left-margin IN     paper edge to the first print column (default 0.25)\n"
           "  --top-margin IN      top of a page to its first printed row (default 0.25)\n"
           "  --dot-diameter IN    diameter of one dot (default 0.0139, 1/72 inch)\n"
           "  --media NAME         the pages a label printer or office printer gets\n"
           "                       instead, as 1-bit PNG files: each label's code, text\n"
           "                       line and size read back from the stream and laid out\n"
           "                       for the PWG media NAME (oe_2x1-label_2x1in) as\n"
           "                       tavomire-print lays it out, a page a label (copies of\n"
           "                       a label tiled on sheet media such as na_letter_8.5x11in)\n"
           "  --resolution N       with --media: the printer's dots per inch, 100 to 2400\n"
           "                       (default 203)\n"
           "  --symbology NAME     with --media: auto, code39, ean13, upca, ean8, code128\n"
           "                       or qr, as tavomire-print --symbology (default auto)\n"
           "  -h, --help           show this text\n"
           "      --version        show the version\n"
           "\n"
           "Understood: ESC 3 n, ESC 2, ESC * 1 nL nH with its column bytes, CR, LF and\n"
           "printable code page 437 text.  Any other byte stops the preview with an error\n"
           "naming its offset.\n"
           "\n"
           "Exit status: 0 done; 1 failed while working (output that cannot be\n"
           "written); 2 a bad command line or INPUT (missing, or a stream the printer\n"
           "could not follow; with --media a label that cannot be read back from the\n"
           "stream or laid out for the media); 3 --check found a bar code that does not\n"
           "decode or is not wholly on the paper.\n";
}

PreviewOptions parseOptions(const std::vector<std::string>& args) {
    PreviewOptions options;
    std::vector<std::string> words{"tavomire-preview"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // getopt_long wants writable, null-terminated strings and may reorder the pointers, so it gets
    // pointers into the copies in `words`. `words` must not grow or change from here on, or the
    // pointers would dangle.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    std::string paperOption;      // the first option of the 9-pin paper given
    std::string mediaOnlyOption;  // the first option of --media's pages given
    optind = 0;                   // a fresh scan, also when called again in one process
    // Keeps getopt from printing its own messages; failures are reported through the UsageErrors
    // raised below.
    opterr = 0;
    for (;;) {
        int index = -1;
        // The leading colon in ":h" makes a missing value come back as ':' instead of '?', so the
        // two mistakes get different messages. `index` is set only for a long option that was
        // recognized; it then names the option in full, even if it was typed shortened.
        const int found = getopt_long(argc, argv.data(), ":h", longOptions, &index);
        if (found == -1) break;
        const std::string option = index >= 0 ? std::string("--") + longOptions[index].name : "";
        const std::string value = optarg != nullptr ? optarg : "";
        // Only the first such option is remembered, for the message. Whether it is a mistake
        // depends on --media, which may still follow, so the decision waits until the scan is
        // over.
        if (found >= dpiOption && found <= dotDiameterOption && paperOption.empty()) paperOption = option;
        if ((found == resolutionOption || found == symbologyOption) && mediaOnlyOption.empty())
            mediaOnlyOption = option;
        // The word that held the option, for options getopt could not take.
        std::string word = optind > 0 && optind <= argc ? argv[static_cast<size_t>(optind - 1)] : "";
        // A word starting with "--" is kept whole because optopt can hold a character for long
        // options too: --help=5 is refused with 'h' in optopt, yet has to be reported as typed.
        // The bound of 256 shuts out the numbers of the Option enum, such as 1001 for --dpi, which
        // are no characters.
        if (optopt > 0 && optopt < 256 && word.rfind("--", 0) != 0) word = std::string("-") + static_cast<char>(optopt);
        switch (found) {
        // Returns at once, so neither the operands nor the rules between options are checked and
        // --help works without an INPUT. A bad option standing before it is still refused first.
        case 'h': options.help = true; return options;
        case checkOption: options.check = true; break;
        case dpiOption: options.dpi = number(option, value, 72, 2400); break;
        case paperWidthOption: options.sheet.paperWidth = number(option, value, 1, 100); break;
        case pageLengthOption: options.sheet.pageLength = number(option, value, 1, 1000); break;
        case leftMarginOption: options.sheet.leftMargin = number(option, value, 0, 10); break;
        case topMarginOption: options.sheet.topMargin = number(option, value, 0, 10); break;
        case dotDiameterOption: options.sheet.dotDiameter = number(option, value, 0.001, 0.1); break;
        case mediaOption:
            if (!labelpage::mediaSizeOfName(value)) {
                throw UsageError("--media takes " + std::string(labelpage::mediaNameForms) + ", not \"" + value + "\"");
            }
            options.media = value;
            break;
        case resolutionOption: {
            const double dots = number(option, value, 100, 2400);
            // number() accepts fractions, so 203.5 is caught here instead of being cut to 203 by
            // the cast. The range check before it ensures that the value fits an int.
            if (dots != std::floor(dots))
                throw UsageError("--resolution takes whole dots per inch, not \"" + value + "\"");
            options.resolution = static_cast<int>(dots);
            break;
        }
        case symbologyOption:
            if (const auto choice = symbology::parseSymbologyChoice(value)) {
                options.symbology = *choice;
            } else {
                throw UsageError("--symbology takes " + std::string(symbology::symbologyChoices) + ", not \"" + value +
                                 "\"");
            }
            break;
        case ':': throw UsageError(word.substr(0, word.find('=')) + " needs a value");
        default: throw UsageError("unknown option " + word);
        }
    }
    // By default GNU getopt_long moves the operands behind the options, so after the scan they run
    // from optind to the end, even when typed between options. The last element is the null
    // pointer added above and is left out, as no string can be made from it.
    std::vector<std::string> operands(argv.begin() + optind, argv.end() - 1);
    if (operands.empty()) throw UsageError("no INPUT file given");
    if (operands.size() > 2) throw UsageError("too many arguments: \"" + operands[2] + "\"");
    options.input = operands[0];
    if (operands.size() == 2) {
        options.output = operands[1];
        const std::string ext = lowerExtension(options.output);
        if (ext == ".png") {
            options.format = OutputFormat::png;
        } else if (ext == ".pdf") {
            options.format = OutputFormat::pdf;
        } else {
            throw UsageError("OUTPUT must end in .png or .pdf: \"" + options.output + "\"");
        }
    } else if (!options.check) {
        // Only --check can do without OUTPUT; `format` then stays OutputFormat::none, which tells
        // the run to write no pages.
        throw UsageError("no OUTPUT file given");
    }
    if (!options.media.empty()) {
        // Also catches --media with --check and no OUTPUT, where the format is still none, so that
        // mix gets this message and not the next one.
        if (options.format != OutputFormat::png) throw UsageError("--media writes PNG pages: OUTPUT must end in .png");
        if (options.check) throw UsageError("--media and --check do not go together");
        if (!paperOption.empty()) {
            throw UsageError(paperOption +
                             " is for the 9-pin paper; --media pages are the media's, in the printer's "
                             "dots (--resolution N)");
        }
    } else if (!mediaOnlyOption.empty()) {
        // An option that would have no effect is refused rather than ignored, here as with the
        // paper options above.
        throw UsageError(mediaOnlyOption + " is for the pages of --media NAME");
    }
    // Checked after the scan because either number may be given first or left at its default. Half
    // the page is already too much: with --page-length 1, a top margin of 0.5 gives 1 >= 1 and is
    // refused, while 0.49 passes.
    if (options.sheet.topMargin * 2 >= options.sheet.pageLength) {
        throw UsageError("--top-margin must be less than half the page length");
    }
    return options;
}

}  // namespace tav::preview
