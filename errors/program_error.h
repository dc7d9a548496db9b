#pragma once
// The one failure type of the program. Every failing operation, in the core
// and in the platform layer, raises it; only the main loop catches it and hands
// it to errorTrap.
#include <stdexcept>
#include <string>

namespace tav {

class ProgramError : public std::runtime_error {
public:
    ProgramError(int errorNumber, long codePosition, std::string detail = {})
        : std::runtime_error(detail.empty() ? "error " + std::to_string(errorNumber) : detail),
          errorNumber(errorNumber), codePosition(codePosition) {}

    int errorNumber;
    int stepNumber = 0;     // filled in by the main loop from the running step
    long codePosition;      // the failing operation inside its step
};

[[noreturn]] inline void raiseError(int errorNumber, long codePosition, std::string detail = {}) {
    throw ProgramError(errorNumber, codePosition, std::move(detail));
}

// Error numbers used by name in more than one place.
namespace err {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int outOfMemory = 7;
inline constexpr int deviceTimeout = 24;
inline constexpr int deviceFault = 25;
inline constexpr int outOfPaper = 27;
inline constexpr int fileNotFound = 53;
inline constexpr int badFileMode = 54;
inline constexpr int deviceIoError = 57;
inline constexpr int diskFull = 61;
inline constexpr int inputPastEnd = 62;
inline constexpr int badFileName = 64;
inline constexpr int tooManyFiles = 67;
inline constexpr int deviceUnavailable = 68;
inline constexpr int accessDenied = 75;
inline constexpr int pathNotFound = 76;
}  // namespace err

}  // namespace tav
