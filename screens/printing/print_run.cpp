// The print run's steps (printLabelRun, printBarCodedLabels,
// printTextOnlyLabels, declared in screens/printing/printing_steps.h): the run
// the session's request makes in the labels' symbology
// (subsystems/nine_pin_symbols/symbol_run.h), printed label by label.
#include <cctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/program_error.h"
#include "screens/printing/code_refusal.h"
#include "screens/printing/illegal_character.h"
#include "screens/printing/printer_taking.h"
#include "screens/printing/run_progress.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "subsystems/barcode/label_run.h"
#include "subsystems/nine_pin_symbols/symbol_run.h"

namespace tav {

Step printLabelRun(Session& session) {
    PrintRunState& run = session.run;
    run = PrintRunState{};
    // The code is checked by the symbology the labels ask for: Code 39's
    // characters in auto and code39.
    PlannedRun planned = ninepin::planSymbologyRun(
        session.request.productCode, session.request.textLine, session.request.labelCount, session.options.barCodeSize,
        session.options.withoutBarCodes, session.platform.labelSymbology(), session.code39);
    run.labels = std::move(planned.run);
    if (planned.illegalCharacter) {
        reportIllegalCharacter(session.kit, *planned.illegalCharacter);
        return {returnToEntry, stepReturnToEntry};
    }
    if (!planned.refusal.empty()) {
        reportCodeRefusal(session.kit, planned.refusal);
        return {returnToEntry, stepReturnToEntry};
    }
    run.lastLabel = run.labels.labelCount;
    run.active = true;
    if (run.labels.textOnly) return {printTextOnlyLabels, stepPrintTextOnlyLabels};
    return {printBarCodedLabels, stepPrintBarCodedLabels};
}

namespace {

// Holds the signals that end the program for the life of a run.
class HeldEndingSignals {
public:
    explicit HeldEndingSignals(Process& process) : process_(process) { process_.holdEndingSignals(true); }
    ~HeldEndingSignals() { process_.holdEndingSignals(false); }
    HeldEndingSignals(const HeldEndingSignals&) = delete;
    HeldEndingSignals& operator=(const HeldEndingSignals&) = delete;

private:
    Process& process_;
};

// Ends a word the printer was given for the run (on printed labels, on a
// wait) with the progress line it feeds: `end` gives it back empty.
class WatchEnd {
public:
    explicit WatchEnd(std::function<void()> end) : end_(std::move(end)) {}
    ~WatchEnd() { end_(); }
    WatchEnd(const WatchEnd&) = delete;
    WatchEnd& operator=(const WatchEnd&) = delete;

private:
    std::function<void()> end_;
};

std::string joinedNotes(const std::vector<std::string>& notes) {
    std::string joined;
    for (const std::string& note : notes) joined += (joined.empty() ? "" : "; ") + note;
    if (!joined.empty()) joined[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(joined[0])));
    return joined;
}

// Prints run.currentLabel to run.lastLabel as one printer session: taken at
// the start (waiting while another run holds the printer), released when
// everything is delivered. The printer channel has no line width of its own:
// nothing is ever inserted into the stream, however long a strip is. At a
// fault, run.currentLabel becomes the first label the printer has not wholly
// taken (which may be before the one that was being sent), and Retry
// re-enters here at that label, from its first byte, in a session of its own.
Step printLabels(Session& session) {
    PrintRunState& run = session.run;
    PrinterPort& printer = session.platform.printer();
    Process& process = session.platform.process();
    const int first = run.currentLabel;
    // The line counts from the run's first moment: a printer slow to be
    // taken, or to take the first label, keeps it up to date while it waits.
    RunProgress progress(session);
    // Escape gives up a wait on a printer that takes nothing, and so does a
    // signal that ends the program.
    printer.watchForStop([&kit = session.kit, &process, &progress] {
        progress.waiting();
        return process.endingSignalHeld() || kit.takeEscape();
    });
    const WatchEnd stopWatch([&printer] { printer.watchForStop({}); });
    // A signal that ends the program lets the label and the closing command
    // finish first, so the printer is never left inside a command.
    const HeldEndingSignals hold(process);
    try {
        if (!takePrinterForRun(session)) {
            if (process.endingSignalHeld()) process.endByHeldSignal({printedReport(run, first - 1)});
            run.active = false;
            return {returnToEntry, stepReturnToEntry};
        }
        const LabelRunBytes bytes = labelRunBytes(run.labels);
        const LabelSymbology symbology = session.platform.labelSymbology();
        const PrinterLabel firstLabel = printerLabel(run.labels, bytes, symbology, true, false);
        const PrinterLabel otherLabel = printerLabel(run.labels, bytes, symbology, false, false);
        auto labelAt = [&](int number) -> const PrinterLabel& { return number == 1 ? firstLabel : otherLabel; };
        // A label the printer cannot print is refused before anything is sent.
        run.layoutNote = joinedNotes(printer.checkLabelsFit({labelAt(run.currentLabel)}));
        // A printer that counts what it prints feeds the line while it works
        // through the labels it has taken.
        printer.watchPrinted(
            [&progress, first](long printed) { progress.printerAt(first - 1 + static_cast<int>(printed)); });
        const WatchEnd printedWatch([&printer] { printer.watchPrinted({}); });
        for (; run.currentLabel <= run.lastLabel; ++run.currentLabel) {
            printer.sendLabel(labelAt(run.currentLabel));
            if (process.endingSignalHeld() || progress.stopAfter(run.currentLabel)) run.lastLabel = run.currentLabel;
        }
        printer.send(bytes.closing);
        printer.endRun();
    } catch (const ProgramError&) {
        run.currentLabel = first + static_cast<int>(printer.labelsTaken());
        if (process.endingSignalHeld()) process.endByHeldSignal({printedReport(run, run.currentLabel - 1)});
        throw;
    }
    if (process.endingSignalHeld()) process.endByHeldSignal({printedReport(run, run.lastLabel)});
    run.active = false;
    return {returnToEntry, stepReturnToEntry};
}

}  // namespace

Step printBarCodedLabels(Session& session) { return printLabels(session); }

Step printTextOnlyLabels(Session& session) { return printLabels(session); }

}  // namespace tav
