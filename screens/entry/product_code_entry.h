#pragma once
// The database flow's product code prompt: a 16-cell field on row 7,
// columns 33 to 48, for typed or scanned codes (characters 33 to 126, letters
// upper case), right-aligned as it grows.
namespace tav {

class Session;

enum class CodeEntryOutcome {
    codeEntered,  // request.productCode holds the code
    backToMenu,   // Escape on the empty field; the work area is cleared
};

CodeEntryOutcome runProductCodeEntry(Session& session);

namespace codeField {
inline constexpr int row = 7, firstColumn = 33, width = 16;
}

}  // namespace tav
