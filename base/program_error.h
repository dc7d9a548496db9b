#pragma once
// The one failure type of the program. Every failing operation, in the core
// and in the platform layer, raises it; only the main loop catches it and hands
// it to errorTrap.
#include <stdexcept>
#include <string>

#include "base/code_positions.h"
#include "base/error_numbers.h"

namespace tav {

class ProgramError : public std::runtime_error {
public:
    ProgramError(int errorNumber, long codePosition, std::string detail = {})
        : std::runtime_error(detail.empty() ? "error " + std::to_string(errorNumber) : detail),
          errorNumber(errorNumber),
          codePosition(codePosition) {}

    int errorNumber;
    int stepNumber = 0;  // filled in by the main loop from the running step
    long codePosition;   // the failing operation inside its step
};

[[noreturn]] inline void raiseError(int errorNumber, long codePosition, std::string detail = {}) {
    throw ProgramError(errorNumber, codePosition, std::move(detail));
}

}  // namespace tav
