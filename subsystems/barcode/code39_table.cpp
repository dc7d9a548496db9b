#include "subsystems/barcode/code39_table.h"

namespace tav {

namespace {

// The Code 39 character table of ISO/IEC 16388 (also ANSI/AIM BC1), one entry
// per character code from 32 (space) to 90 ("Z"). Each entry is the
// character's nine elements, bar first and bars and spaces alternating, "1"
// wide and "0" narrow, followed by the narrow inter-character gap "0".
// Codes that Code 39 does not encode are empty.
constexpr std::array<std::string_view, 59> builtInPatterns = {
    "0110001000",  // 32 space
    "",            // 33 !
    "",            // 34 double quotation mark
    "",            // 35 #
    "0101010000",  // 36 $
    "0001010100",  // 37 %
    "",            // 38 &
    "",            // 39 apostrophe
    "",            // 40 (
    "",            // 41 )
    "0100101000",  // 42 *
    "0100010100",  // 43 +
    "",            // 44 ,
    "0100001010",  // 45 -
    "1100001000",  // 46 .
    "0101000100",  // 47 /
    "0001101000",  // 48 0
    "1001000010",  // 49 1
    "0011000010",  // 50 2
    "1011000000",  // 51 3
    "0001100010",  // 52 4
    "1001100000",  // 53 5
    "0011100000",  // 54 6
    "0001001010",  // 55 7
    "1001001000",  // 56 8
    "0011001000",  // 57 9
    "",            // 58 :
    "",            // 59 ;
    "",            // 60 <
    "",            // 61 =
    "",            // 62 >
    "",            // 63 ?
    "",            // 64 @
    "1000010010",  // 65 A
    "0010010010",  // 66 B
    "1010010000",  // 67 C
    "0000110010",  // 68 D
    "1000110000",  // 69 E
    "0010110000",  // 70 F
    "0000011010",  // 71 G
    "1000011000",  // 72 H
    "0010011000",  // 73 I
    "0000111000",  // 74 J
    "1000000110",  // 75 K
    "0010000110",  // 76 L
    "1010000100",  // 77 M
    "0000100110",  // 78 N
    "1000100100",  // 79 O
    "0010100100",  // 80 P
    "0000001110",  // 81 Q
    "1000001100",  // 82 R
    "0010001100",  // 83 S
    "0000101100",  // 84 T
    "1100000010",  // 85 U
    "0110000010",  // 86 V
    "1110000000",  // 87 W
    "0100100010",  // 88 X
    "1100100000",  // 89 Y
    "0110100000",  // 90 Z
};

// An entry is empty, or nine elements of which three are wide and the gap.
constexpr bool wellFormed(std::string_view entry) {
    if (entry.empty()) return true;
    if (entry.size() != 10 || entry[9] != '0') return false;
    int wide = 0;
    for (char element : entry.substr(0, 9)) {
        if (element != '0' && element != '1') return false;
        wide += element == '1';
    }
    return wide == 3;
}

constexpr bool everyEntryWellFormed() {
    for (std::string_view entry : builtInPatterns) {
        if (!wellFormed(entry)) return false;
    }
    return true;
}

static_assert(everyEntryWellFormed(), "a Code 39 entry is not nine elements with three wide, and the gap");

}  // namespace

void Code39Table::loadCode39Table() { entries_ = builtInPatterns; }

std::string_view Code39Table::patternFor(int characterCode) const {
    if (characterCode < 32 || characterCode > 90) return {};
    return entries_[static_cast<size_t>(characterCode - 32)];
}

}  // namespace tav
