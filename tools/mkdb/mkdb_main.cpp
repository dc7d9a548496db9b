// tavomire-mkdb: writes a complete set of companion point-of-sale files
// (DATABASE.QAR, PROCODE1.QAR to PROCODE3.QAR, SYS11.MCH, SYS12.MCH) into a
// directory, from a CSV list of products (code,description,price in cents).
// It never destroys data: a directory that holds files of a set is refused
// unless --force is given, and a reader of the directory sees one whole set
// at every instant (tools/mkdb/set_writer.h). Exit status 0 written, 1 the
// set could not be written, 2 a bad command line or list.
#include <cstring>
#include <string>
#include <vector>

#include <getopt.h>

#include "base/message_text.h"
#include "tools/cli/tool_messages.h"
#include "tools/csv/csv_list_file.h"
#include "tools/mkdb/companion_set.h"
#include "tools/mkdb/product_list.h"
#include "tools/mkdb/set_writer.h"

namespace {

using namespace tav::cli;

// The limits in this text are written out by hand; a change to the checks in
// ProductListReader::takeFields or to the layout widths has to be made here too.
constexpr const char* usage =
    "usage: tavomire-mkdb [--force] [--slot-coding=plain|alternate] PRODUCTS.csv DIR\n"
    "Writes DATABASE.QAR, PROCODE1.QAR, PROCODE2.QAR, PROCODE3.QAR, SYS11.MCH and\n"
    "SYS12.MCH into DIR (created when missing) from PRODUCTS.csv (- for standard\n"
    "input), one product a line: code,description,price in cents. Codes: 1 to 16\n"
    "characters 33 to 126, no lower-case letters; descriptions: up to 25\n"
    "characters (UTF-8, converted to code page 437); prices: up to 8 digits; at\n"
    "most 11999 products. A reader of DIR sees the old set or the new one whole\n"
    "at every instant: the six names are links into a hidden folder, switched\n"
    "to the new set by one rename. One run at a time writes into DIR.\n"
    "  --force        replace the files of a set that stand in DIR (without it,\n"
    "                 such a DIR is refused)\n"
    "  --slot-coding  the index coding and the search routine that reads it:\n"
    "                 plain (default; codes left-aligned, padded with spaces) or\n"
    "                 alternate (codes right-aligned, padded with zero bytes,\n"
    "                 every byte XOR A5h)\n"
    "  -h, --help     show this and exit\n"
    "      --version  show the version and exit\n"
    "Exit status: 0 written; 1 the set could not be written (one stands in DIR,\n"
    "a full disk); 2 a bad command line or list.\n";

// The defaults are what a run without options uses. After a successful parse, paths holds exactly
// the list and the directory, in that order, unless help or version is set; then it stays empty.
struct CommandLine {
    tav::companion::SlotCoding coding = tav::companion::SlotCoding::plain;
    bool force = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> paths;
};

// The command line, or the exit status of a bad one.
int parseCommandLine(int argc, char** argv, CommandLine& line) {
    // 256 lies above any character value, so the result for --version cannot be mistaken for that
    // of a short option.
    enum LongOnly { version = 256 };
    static const option options[] = {{"force", no_argument, nullptr, 'f'},
                                     {"slot-coding", required_argument, nullptr, 's'},
                                     {"help", no_argument, nullptr, 'h'},
                                     {"version", no_argument, nullptr, version},
                                     {nullptr, 0, nullptr, 0}};
    // Silences getopt's own messages, so that a bad option is told once, through usageError.
    opterr = 0;
    int c;
    // The leading colon makes a missing value come back as ':' instead of '?', which gives it its
    // own message. -f works like --force, while 's' is not in the string, so the coding can be
    // chosen only by the long option.
    while ((c = getopt_long(argc, argv, ":fh", options, nullptr)) != -1) {
        switch (c) {
        case 'f': line.force = true; break;
        case 'h': line.help = true; break;
        case version: line.version = true; break;
        case 's':
            if (std::strcmp(optarg, "plain") == 0) {
                line.coding = tav::companion::SlotCoding::plain;
            } else if (std::strcmp(optarg, "alternate") == 0) {
                line.coding = tav::companion::SlotCoding::alternate;
            } else {
                return usageError("--slot-coding takes plain or alternate, not " + tav::quotedForMessage(optarg));
            }
            break;
        // Only --slot-coding takes a value, so it stood last on the command line, and optind has
        // already moved past it.
        case ':': return usageError("the option " + tav::quotedForMessage(argv[optind - 1]) + " needs a value");
        default: return usageError("unknown option " + tav::quotedForMessage(argv[optind - 1]));
        }
    }
    // Help and version need no paths, so they leave before the count is checked. The loop has run
    // to its end by then, so a bad option is still refused beside --help.
    if (line.help || line.version) return exitDone;
    // What getopt_long left from optind on are the paths; a lone "-" is no option to it and
    // arrives here as the list path.
    line.paths.assign(argv + optind, argv + argc);
    if (line.paths.size() != 2) return usageError("expected PRODUCTS.csv and DIR");
    return exitDone;
}

}  // namespace

int main(int argc, char** argv) {
    setToolName("tavomire-mkdb");
    CommandLine line;
    // exitDone here means only that the line could be parsed; whether there is work to do is told
    // by the flags, and help wins when both are given.
    if (const int status = parseCommandLine(argc, argv, line); status != exitDone) return status;
    if (line.help) return answerHelp(usage);
    if (line.version) return answerVersion();
    const std::string& csvPath = line.paths[0];
    const std::string& dir = line.paths[1];
    const std::string shownPath = csvPath == "-" ? "standard input" : tav::quotedForMessage(csvPath, 200);

    tav::mkdb::ProductListReader reader;
    // A read failure ends the run even if whole lines arrived before it, so a list cut short is
    // never written as if it were complete.
    if (const int error = tav::csv::readListFile(csvPath, reader); error != 0) {
        say("cannot read " + shownPath + ": " + std::strerror(error));
        return exitBadInput;
    }
    std::vector<tav::mkdb::Product> products;
    // The list is judged as a whole before the directory is touched: one bad line is enough to
    // throw, and every stored problem is then told.
    try {
        products = reader.finish();
    } catch (const tav::mkdb::ProductListError& e) {
        for (const std::string& problem : e.problems) say(shownPath + ": " + problem);
        say("nothing written");
        return exitBadInput;
    }

    tav::mkdb::SetWriteOptions options;
    options.replace = line.force;
    try {
        // The set is built as an argument, so all its files are complete in memory before
        // writeCompanionSet begins.
        const tav::mkdb::SetWriteReport report =
            tav::mkdb::writeCompanionSet(dir, tav::mkdb::buildCompanionSet(products, line.coding), options);
        // Recoveries and warnings are only told; they do not change the exit status.
        for (const std::string& recovered : report.recovered)
            say("recovered from an earlier run that did not finish: " + recovered);
        for (const std::string& problem : report.problems) say("warning: " + problem);
    } catch (const tav::mkdb::SetAlreadyThere& e) {
        // Kept apart from other write errors because here the user has a way on, which the message
        // names.
        say(std::string(e.what()) + "; nothing written (--force replaces them)");
        return exitFailed;
    } catch (const tav::mkdb::SetWriteError& e) {
        say(std::string(e.what()) + "; nothing written");
        return exitFailed;
    }
    const size_t n = products.size();
    const std::string written = std::to_string(n) + (n == 1 ? " product" : " products") + " written to " +
                                tav::withControlBytesEscaped(dir) + "\n";
    // The set has been written by now, so a failure here says only that this confirmation was
    // lost.
    return print("tavomire-mkdb: " + written) ? exitDone : exitFailed;
}
