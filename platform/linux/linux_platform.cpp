/*
 * Settles how the screen's colours are reported and shown, then wires the devices to one shared
 * terminal. The setting, the terminal's colour count and NO_COLOR yield the display answers, and
 * those with the same count yield the palette.
 */
#include "platform/linux/linux_platform.h"

#include <cstdlib>

namespace tav {

DisplayAnswers displayAnswersFor(std::optional<DisplayChoice> choice, int terminalColours, bool noColor) {
    // An explicit choice skips this line, so it overrides both NO_COLOR and a low colour count.
    if (!choice) choice = (noColor || terminalColours < 8) ? DisplayChoice::mono : DisplayChoice::colour;
    switch (*choice) {
    case DisplayChoice::colour: return {false, 0x5003};
    case DisplayChoice::mode2: return {false, 0x5002};
    case DisplayChoice::mono: return {true, 0x5007};
    }
    return {};
}

CellPalette paletteFor(const DisplayAnswers& answers, int terminalColours) {
    if (answers.monochrome) return CellPalette::monochrome;
    // Reached when colour was chosen explicitly on a poor terminal: colour with 4 colours gives
    // colourless, not monochrome.
    if (terminalColours < 8) return CellPalette::colourless;
    return terminalColours >= 16 ? CellPalette::sixteen : CellPalette::eight;
}

namespace {
bool noColorSet() {
    const char* v = std::getenv("NO_COLOR");
    return v && *v;
}
}  // namespace

// Members initialise in declaration order, not list order: display_ must stay declared after
// terminal_, whose colours() it reads.
LinuxPlatform::LinuxPlatform(const Settings& settings, std::vector<std::string> arguments,
                             const labelpage::LabelPageMaker* pageMaker)
    : terminal_(screen_),
      keyboard_(terminal_),
      clock_(terminal_),
      speaker_(terminal_),
      printer_(settings.printer, settings.printerTimeoutSeconds,
               {settings.printerFormat, settings.media, settings.labelPrinterResolution, settings.sheet,
                settings.startLabel, nullptr, settings.labelPrinterResolutionGiven},
               pageMaker),
      presentingPrinter_(terminal_, printer_),
      process_(terminal_, std::move(arguments), settings.memoryTop),
      display_(displayAnswersFor(settings.display, terminal_.colours(), noColorSet())),
      symbology_(settings.symbology) {
    terminal_.usePalette(paletteFor(display_, terminal_.colours()));
    // The fresh program starts a helper of its own.
    process_.beforeRestart([this] { farCaller_.stopHelper(); });
}

}  // namespace tav
