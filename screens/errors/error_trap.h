#pragma once
#include <string>
#include <vector>

namespace tav {

// The message of the error screen's first line for an error number.
std::string errorMessageFor(int errorNumber);

// The decimal form of n with a blank before it (a minus sign for a negative
// value) and a blank after it.
std::string number(long n);

// The four lines of the error screen, rows 6, 8, 10 and 12 from column 12.
std::vector<std::string> errorScreenLines(int errorNumber, int stepNumber, long codePosition);

inline constexpr int errorScreenTicks = 55;  // 3 seconds of the 18.2065 Hz timer

}  // namespace tav
