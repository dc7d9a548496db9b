#pragma once
#include <array>
#include <string>

namespace tav {

// The Code 39 element patterns of character codes 32 to 90 (ISO/IEC 16388):
// nine elements, bar first, "1" wide and "0" narrow, plus the narrow
// inter-character gap. Codes that Code 39 does not encode have an empty entry.
class Code39Table {
public:
    void loadCode39Table();
    // The 10-character entry of a code 32..90, or the empty string.
    const std::string& patternFor(int characterCode) const;

private:
    std::array<std::string, 59> entries_;
};

}  // namespace tav
