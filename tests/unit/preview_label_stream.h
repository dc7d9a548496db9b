#pragma once
// Print runs as the label program prints them, from the printer bytes the
// tests build without the program (tests/support/expected_labels.h).
#include <string>

#include "tests/support/expected_labels.h"

namespace tav::preview::testingLabels {

using Bytes = test::PrinterBytes;
using test::operator+;

// The widest code the keyboard flow takes at the largest size fills 20.4 inches.
inline const std::string widestCode = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-. $/+%ABCDEF";

inline std::string framed(std::string code) {
    if (code.front() != '*') code.insert(code.begin(), '*');
    if (code.back() != '*') code.push_back('*');
    return code;
}

// One bar-coded print run: `count` labels of `code` with `textLine`.
inline Bytes labelRun(const std::string& code, std::string textLine, int size, int count) {
    if (textLine.empty()) textLine = "  ";
    return test::times(count, test::barCodedLabel(textLine, framed(code), code, size)) + test::spacingSixth;
}

}  // namespace tav::preview::testingLabels
