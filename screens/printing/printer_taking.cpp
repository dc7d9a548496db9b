#include "screens/printing/printer_taking.h"

#include <string>

#include "screens/printing/printer_lines.h"
#include "screens/session.h"

namespace tav {

namespace {

constexpr double askAgainMs = 200;
constexpr std::string_view waitingMessage = "  PRINTER BUSY -- WAITING FOR ANOTHER RUN  (Esc)-Stop ";
static_assert(waitingMessage.size() == 54);

}  // namespace

bool takePrinterForRun(Session& session) {
    PrinterPort& printer = session.platform.printer();
    // The job title (where the destination keeps jobs) names the program and the code.
    const std::string title = "tavomire " + session.run.labels.humanReadableLine;
    if (printer.beginRun(title) == PrinterPort::Taking::taken) return true;

    ScreenKit& kit = session.kit;
    kit.setPen(kit.colors.normalForeground, kit.colors.normalBackground);
    drawPrinterBox(kit, waitingMessage);
    showPrinterLines(kit, printer.destinationName() + " is printing another run; this run starts when it ends");
    const auto done = [&](bool taken) {
        clearPrinterBoxAndLines(kit);
        return taken;
    };
    Clock& clock = session.platform.clock();
    for (;;) {
        clock.sleepUntilMs(clock.nowMs() + askAgainMs);
        // Escape gives the wait up, and so does a signal that ends the program.
        if (kit.takeEscape() || session.platform.process().endingSignalHeld()) return done(false);
        if (printer.beginRun(title) == PrinterPort::Taking::taken) return done(true);
    }
}

}  // namespace tav
