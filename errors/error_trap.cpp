// The program's single error trap: printer failures resume at the printer
// check, a missing file at the missing-files screen; everything else ends the
// program after a four-line message that stays for three seconds.
#include "errors/error_trap.h"

#include "app/session.h"
#include "app/steps.h"

namespace tav {

// Numbers without a case of their own, such as 5, fall to the default text, so the result is never
// empty.
std::string errorMessageFor(int errorNumber) {
    switch (errorNumber) {
        case err::deviceTimeout: return "DEVICE TIME OUT";
        case err::diskFull: return "  DISK FULL!  ";
        case err::deviceUnavailable: return "DEVICE UNAVAILABLE";
        case 70: return "DISK WRITE PROTECTED";
        case 71: return "DISK NOT READY";
        case 72: return "DISK MEDIA ERROR";
        default: return "PROGRAM TERMINATING";
    }
}

// Puts a space where the minus sign would go and one after the digits: 24 gives " 24 ", -3 gives
// "-3 ".
std::string number(long n) {
    if (n < 0) return "-" + std::to_string(-n) + " ";
    return " " + std::to_string(n) + " ";
}

// The spaces from number() are part of the layout: error 24 reads "Error #: 24 - L".
std::vector<std::string> errorScreenLines(int errorNumber, int stepNumber, long codePosition) {
    return {
        "->   ->   ->   ->  " + errorMessageFor(errorNumber) + "  <-   <-   <-   <-",
        "->   ->   ->   ->   Error #:" + number(errorNumber) + "- L" + "  <-   <-   <-   <-",
        "->   ->   ->   ->   -> " + number(stepNumber) + " <-   <-   <-   <-   <-",
        "->   ->   ->   ->   -> " + number(codePosition) + " <-   <-   <-   <-   <-",
    };
}

// The resuming cases return before the screen or files are touched. A device timeout (24) is not
// among them, so it ends the program.
Step errorTrap(Session& s, const ProgramError& failure) {
    switch (failure.errorNumber) {
        case err::deviceIoError:
        case err::deviceFault:
        case err::outOfPaper:
            return {runPrinterCheck, stepPrinterCheck};
        case err::fileNotFound:
            return {showFilesNotFound, stepFilesNotFound};
        default:
            break;
    }
    ScreenKit& kit = s.kit;
    kit.clearScreen();
    const auto lines = errorScreenLines(failure.errorNumber, failure.stepNumber, failure.codePosition);
    // The first coordinate runs 6, 8, 10, 12 for the four lines.
    for (size_t i = 0; i < lines.size(); ++i) kit.printAt(6 + 2 * static_cast<int>(i), 12, lines[i]);
    kit.waitTicks(errorScreenTicks);
    // Files are closed before endProgram, which may not come back.
    s.closeAllFiles();
    std::vector<std::string> report = lines;
    // Only the report carries what(): the detail text, or "error 61" when error 61 was raised
    // without one.
    report.push_back(std::string("(") + failure.what() + ")");
    s.platform.process().endProgram(1, report);
    // Reached only if endProgram returns.
    return {};
}

}  // namespace tav
