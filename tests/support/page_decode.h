#pragma once
// Reading rendered label pages back in the tests' own code: the runs of black
// and white along a row, and the Code 39 symbols they hold, by the standard's
// table (tests/support/code39_standard.h), not by the program's.
#include <functional>
#include <string>
#include <vector>

namespace tav::test {

// A row of dots, true = black.
using DotRow = std::vector<bool>;

struct Run {
    bool black;
    int length;
};
std::vector<Run> runsOf(const DotRow& row);

struct DecodedSymbol {
    std::string text;                   // between the start and stop characters
    std::vector<int> widths;            // every element, in dots, bar first
    int leftQuiet = 0, rightQuiet = 0;  // white dots before and after it on the row
};

// The symbol on a row: the widths sorted into narrow and wide by the midpoint
// of the narrowest and the widest, characters looked up in the standard's
// table. Nothing when the row holds no whole symbol framed by start and stop.
std::vector<DecodedSymbol> decodeRow(const DotRow& row);

// zbar on an image of `width` x `height` dots (black(x, y)), Code 39 only.
std::vector<std::string> zbarRead(int width, int height, const std::function<bool(int, int)>& black);
// The same on grey levels, a row after another (0 black, 255 white).
std::vector<std::string> zbarReadGrey(int width, int height, const std::vector<unsigned char>& grey);

}  // namespace tav::test
