#include "subsystems/barcode/code39_encode.h"

namespace tav {

namespace {

// Tested in this order: letters, "-" "." "/" and digits, "*", space and "$",
// "%" and "+". Exactly the characters with a table entry.
bool allowedInCode39(int c) {
    return (c >= 65 && c <= 90) || (c >= 45 && c <= 57) || c == 42 || c == 32 || c == 36 || c == 37 || c == 43;
}

}  // namespace

EncodeResult encodeProductCode(std::string_view framedCode, const Code39Table& table) {
    EncodeResult result;
    result.barPattern.reserve(framedCode.size() * 10);
    for (char ch : framedCode) {
        int c = static_cast<uint8_t>(ch);
        if (c >= 97 && c <= 122) c -= 32;
        if (!allowedInCode39(c)) {
            result.outcome = EncodeResult::Outcome::illegalCharacter;
            result.illegalCharacter = static_cast<uint8_t>(c);
            result.barPattern.clear();
            return result;
        }
        result.barPattern += table.patternFor(c);
    }
    return result;
}

}  // namespace tav
