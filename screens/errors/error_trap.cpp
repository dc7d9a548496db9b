// The program's single error trap: printer failures resume at the printer
// check, a missing file at the missing-files screen; everything else ends the
// program after a four-line message that stays for three seconds.
#include "screens/errors/error_trap.h"

#include "screens/session.h"
#include "screens/steps.h"

namespace tav {

Step errorTrap(Session& session, const ProgramError& failure) {
    switch (failure.errorNumber) {
    case err::deviceIoError:
    case err::deviceFault:
    case err::outOfPaper: session.run.faultCause = failure.what(); return {runPrinterCheck, stepPrinterCheck};
    case err::fileNotFound: return {showFilesNotFound, stepFilesNotFound};
    default: break;
    }
    ScreenKit& kit = session.kit;
    kit.clearScreen();
    const auto lines = errorScreenLines(failure.errorNumber, failure.stepNumber, failure.codePosition);
    for (size_t i = 0; i < lines.size(); ++i) kit.printAt(6 + 2 * static_cast<int>(i), 12, lines[i]);
    kit.waitTicks(errorScreenTicks);
    session.closeAllFiles();
    std::vector<std::string> report = lines;
    std::string cause = "(";
    cause += causeWithLabelNamed(session.run, failure.what());
    report.push_back(cause + ")");
    // A run the printer ended: how far it got, for whoever prints the rest.
    if (session.run.active && (failure.errorNumber == err::deviceTimeout || failure.errorNumber == err::diskFull)) {
        report.push_back(printedReport(session.run, session.run.currentLabel - 1));
    }
    session.platform.process().endProgram(1, report);
    return {};
}

}  // namespace tav
