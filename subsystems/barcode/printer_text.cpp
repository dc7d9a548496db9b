/*
 * Replaces control bytes one for one, so the text keeps its length and columns.
 */
#include "subsystems/barcode/printer_text.h"

namespace tav {

std::string withControlBytesAsSpaces(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Where char is signed, bytes from 128 up would be negative and pass the test below 32.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) c = ' ';
    }
    return out;
}

}  // namespace tav
