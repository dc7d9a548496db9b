#pragma once
#include <array>
#include <string_view>

namespace tav {

// The Code 39 element patterns of character codes 32 to 90 (ISO/IEC 16388):
// nine elements, bar first, "1" wide and "0" narrow, plus the narrow
// inter-character gap. Codes that Code 39 does not encode have an empty entry.
// The patterns are built in and checked when the program is compiled; loading
// copies them into the table.
class Code39Table {
public:
    void loadCode39Table();
    // The 10-character entry of a code 32..90, or the empty string.
    std::string_view patternFor(int characterCode) const;

private:
    std::array<std::string_view, 59> entries_{};
};

}  // namespace tav
