#include "tools/preview/preview_options.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tav::preview {
namespace {

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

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

}  // namespace

const char* helpText() {
    return "Usage: tavomire-preview [OPTIONS] INPUT OUTPUT\n"
           "       tavomire-preview --check [OPTIONS] INPUT [OUTPUT]\n"
           "\n"
           "Shows what a 9-pin dot-matrix printer would print from a captured printer\n"
           "stream (for example LPT1.PRN, or - for standard input): every fired pin as a\n"
           "round dot, text in the printer's 10-characters-per-inch draft font.\n"
           "OUTPUT ending in .png writes PNG images: OUTPUT itself for a one-page stream,\n"
           "else one file per page with -1, -2, ... before the extension (labels-1.png).\n"
           "OUTPUT ending in .pdf writes one PDF document with vector dots.\n"
           "\n"
           "Options:\n"
           "  --check              decode every bar code as a scanner would (Code 39) and\n"
           "                       print what it reads, in print order\n"
           "  --dpi N              PNG resolution in dots per inch (default 300)\n"
           "  --paper-width IN     paper width in inches (default 8)\n"
           "  --page-length IN     page length in inches (default 11); a label that does\n"
           "                       not fit on the rest of a page starts the next one\n"
           "  --left-margin IN     paper edge to the first print column (default 0.25)\n"
           "  --top-margin IN      top of a page to its first printed row (default 0.25)\n"
           "  --dot-diameter IN    diameter of one dot (default 0.0139, 1/72 inch)\n"
           "  -h, --help           show this text\n"
           "\n"
           "Understood: ESC 3 n, ESC 2, ESC * 1 nL nH with its column bytes, CR, LF and\n"
           "printable code page 437 text.  Any other byte stops the preview with an error\n"
           "naming its offset.\n"
           "\n"
           "Exit status: 0 done; 1 unreadable input or unwritable output; 2 bad command\n"
           "line; 3 --check found a bar code that does not decode.\n";
}

PreviewOptions parseOptions(const std::vector<std::string>& args) {
    PreviewOptions options;
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg == "--") {
            operands.insert(operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return options;
        }
        if (arg == "--check") {
            options.check = true;
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-' || arg == "-") {
            operands.push_back(arg);
            continue;
        }
        std::string value;
        const std::size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        const bool known = arg == "--dpi" || arg == "--paper-width" || arg == "--page-length" ||
                           arg == "--left-margin" || arg == "--top-margin" || arg == "--dot-diameter";
        if (!known) throw UsageError("unknown option " + args[i]);
        if (equals == std::string::npos) {
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            value = args[++i];
        }
        if (arg == "--dpi") {
            options.dpi = number(arg, value, 72, 2400);
        } else if (arg == "--paper-width") {
            options.sheet.paperWidth = number(arg, value, 1, 100);
        } else if (arg == "--page-length") {
            options.sheet.pageLength = number(arg, value, 1, 1000);
        } else if (arg == "--left-margin") {
            options.sheet.leftMargin = number(arg, value, 0, 10);
        } else if (arg == "--top-margin") {
            options.sheet.topMargin = number(arg, value, 0, 10);
        } else {
            options.sheet.dotDiameter = number(arg, value, 0.001, 0.1);
        }
    }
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
        throw UsageError("no OUTPUT file given");
    }
    if (options.sheet.topMargin * 2 >= options.sheet.pageLength) {
        throw UsageError("--top-margin must be less than half the page length");
    }
    return options;
}

}  // namespace tav::preview
