// The label program. Its command line is empty, or --help or --version, which
// print and end before the screen is taken; the environment settings of
// platform/settings.h set up the platform layer, and a setting that cannot be
// understood stops the program before it takes the screen.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/message_text.h"
#include "base/program_error.h"
#include "platform/linux/label_font_file.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/printer/ipp_printer.h"
#include "platform/settings.h"
#include "program/program_loop.h"
#include "subsystems/label_pages/label_page_maker.h"

namespace {

constexpr int cannotStart = 2;

constexpr const char* help =
    "usage: tavomire [--help | --version]\n"
    "Prints Code 39 bar-code labels on a 9-pin dot-matrix printer: a full-screen\n"
    "program for a terminal of at least 80 x 25 with a UTF-8 locale. It reads no\n"
    "other command line; these environment variables set it up (default):\n"
    "  TAVOMIRE_PRINTER          where LPT1: goes: a device, FIFO or file path,\n"
    "                            socket://HOST[:PORT], cups:QUEUE or\n"
    "                            ipp[s]://HOST[:PORT]/PATH (LPT1.PRN)\n"
    "  TAVOMIRE_PRINTER_FORMAT   auto, escp, raster, zpl or epl2: what the printer\n"
    "                            gets (auto); zpl and epl2 to raw destinations\n"
    "  TAVOMIRE_MEDIA            a rendered printer's media, a PWG name such as\n"
    "                            oe_4x1-label_4x1in (the printer's ready media;\n"
    "                            epl2 needs it; a ZPL printer on a port or device\n"
    "                            that answers says its own)\n"
    "  TAVOMIRE_SHEET            labels on sheets of die-cut labels on a printer\n"
    "                            that takes pages: avery-5160, avery-5163,\n"
    "                            avery-5167, avery-l7160 or avery-l7651 (none)\n"
    "  TAVOMIRE_START_LABEL      with TAVOMIRE_SHEET: the first free label of the\n"
    "                            sheet loaded, until a sheet has printed (1)\n"
    "  TAVOMIRE_PRINTER_RESOLUTION  a zpl or epl2 printer's dots per inch: 203,\n"
    "                            300 or 600 (203)\n"
    "  TAVOMIRE_SYMBOLOGY        auto, code39, ean13, upca, ean8, code128 or qr: the\n"
    "                            labels' symbol, each code checked by it; auto\n"
    "                            prints Code 39 on a 9-pin printer (auto)\n"
    "  TAVOMIRE_PRINTER_TIMEOUT  seconds a printer may take no byte before error 24,\n"
    "                            0: no time-out (20)\n"
    "  TAVOMIRE_DISPLAY          colour (or color), mode2 or mono (from the terminal)\n"
    "  TAVOMIRE_MEMORY_TOP       the top of memory as a byte address (655359)\n"
    "man tavomire describes the screens, the settings and the files.\n";

// Every line reaches the terminal with its control bytes escaped: messages
// quote settings, paths and terminal names.
void say(const std::string& line) {
    std::fprintf(stderr, "tavomire: %s\n", tav::withControlBytesEscaped(line).c_str());
}

// The answer to a command line that is not empty: its exit status.
int answerCommandLine(const std::vector<std::string_view>& arguments) {
    const bool known = arguments[0] == "--help" || arguments[0] == "--version";
    if (!known || arguments.size() > 1) {
        say("the program takes no command line but --help or --version, not " +
            tav::quotedForMessage(arguments[known ? 1 : 0]));
        return cannotStart;
    }
    const std::string text = arguments[0] == "--help" ? help : "tavomire " TAVOMIRE_VERSION "\n";
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        say(std::string("cannot write to standard output: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) return answerCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    const tav::SettingsResult parsed = tav::settingsFromEnvironment();
    if (!parsed.settings) {
        say(parsed.error);
        return cannotStart;
    }

    // A printer that cannot take the sheet's paper says so before the screen
    // is taken.
    const tav::Settings& settings = *parsed.settings;
    if (settings.sheet) {
        const std::string shown = tav::shownDestination(settings.printer);
        const tav::PrinterRun run{shown, tav::PrinterTimeout(settings.printerTimeoutSeconds), "tavomire", {}, {}};
        tav::RenderRequest render;
        render.format = settings.printerFormat;
        render.sheet = settings.sheet;
        if (const auto refusal = tav::sheetMediaRefusal(*tav::parsePrinterDestination(settings.printer), run, render)) {
            say(shown + ": " + *refusal + " (TAVOMIRE_SHEET=" + std::string(settings.sheet->name) + ").");
            return cannotStart;
        }
    }

    // The pages of printers that take them are laid out from the labels, in
    // the labels' typeface, read once, when the first such label is made.
    const tav::labelpages::LaidOutPageMaker pageMaker([] {
        tav::FontBytes font = tav::readLabelFont();
        return tav::labelpages::LaidOutPageMaker::FontFile{std::move(font.bytes), std::move(font.problem)};
    });
    std::unique_ptr<tav::LinuxPlatform> platform;
    try {
        platform = std::make_unique<tav::LinuxPlatform>(*parsed.settings, std::vector<std::string>(argv, argv + argc),
                                                        &pageMaker);
    } catch (const tav::TerminalUnavailable& e) {
        say(e.what());
        return cannotStart;
    }

    // The core ends the program through Process; what reaches here is a
    // failure outside its error trap.
    std::string failure;
    try {
        tav::runProgram(*platform);
        platform->process().endProgram(0, {});
    } catch (const tav::ProgramError& e) {
        failure = "error " + std::to_string(e.errorNumber) + ": " + e.what();
    } catch (const std::exception& e) {
        failure = std::string("internal failure: ") + e.what();
    } catch (...) {
        failure = "internal failure";
    }
    platform->terminal().release();
    say(failure);
    return 1;
}
