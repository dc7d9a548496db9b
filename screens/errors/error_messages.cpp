// The texts of the error screen.
#include <string>
#include <vector>

#include "base/program_error.h"
#include "screens/errors/error_trap.h"

namespace tav {

// Numbers without a text of their own get the closing message. errorTrap asks for a text only
// after it has sent printer faults and missing files elsewhere.
std::string errorMessageFor(int errorNumber) {
    switch (errorNumber) {
    case err::deviceTimeout: return "DEVICE TIME OUT";
    case err::diskFull: return "  DISK FULL!  ";
    case err::deviceUnavailable: return "DEVICE UNAVAILABLE";
    case err::diskWriteProtected: return "DISK WRITE PROTECTED";
    case err::diskNotReady: return "DISK NOT READY";
    case err::diskMediaError: return "DISK MEDIA ERROR";
    default: return "PROGRAM TERMINATING";
    }
}

// Gives " 53 " for 53 and "-1 " for -1: the sign takes the place of the leading blank.
std::string number(long n) {
    std::string text(n < 0 ? "" : " ");  // a negative number has its sign there
    text += std::to_string(n);
    text += ' ';
    return text;
}

// From top to bottom: the message, the error number, the step number and the code position.
// errorTrap prints the lines in this order and reuses them for its final report.
std::vector<std::string> errorScreenLines(int errorNumber, int stepNumber, long codePosition) {
    return {
        "->   ->   ->   ->  " + errorMessageFor(errorNumber) + "  <-   <-   <-   <-",
        "->   ->   ->   ->   Error #:" + number(errorNumber) + "- L" + "  <-   <-   <-   <-",
        "->   ->   ->   ->   -> " + number(stepNumber) + " <-   <-   <-   <-   <-",
        "->   ->   ->   ->   -> " + number(codePosition) + " <-   <-   <-   <-   <-",
    };
}

}  // namespace tav
