/*
 * Builds the whole job as one byte string, a text header followed by the page's raw rows, which
 * may hold zero bytes.
 */
#include "subsystems/label_languages/epl2_label.h"

namespace tav::labellang {

std::string epl2Label(const labelpage::PageBitmap& page, const Epl2Options& options) {
    const int bytesPerRow = page.bytesPerLine();
    // A line feed first ends any command a previous sender left unfinished.
    std::string out = "\nN\nq" + std::to_string(page.width()) + "\nQ" + std::to_string(page.height()) + "," +
                      std::to_string(options.gapDots) + "\nGW0,0," + std::to_string(bytesPerRow) + "," +
                      std::to_string(page.height()) + ",";
    // The 4 is the length of the closing P1 command with its two line feeds.
    out.reserve(out.size() + static_cast<size_t>(bytesPerRow) * static_cast<size_t>(page.height()) + 4);
    for (int y = 0; y < page.height(); ++y) {
        const uint8_t* row = page.row(y);
        // ~ works on an int and the cast keeps its low byte: 0xF0 is sent as 0x0F.
        for (int i = 0; i < bytesPerRow; ++i) out += static_cast<char>(~row[i]);
    }
    out += "\nP1\n";
    return out;
}

}  // namespace tav::labellang
