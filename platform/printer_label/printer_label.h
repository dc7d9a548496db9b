#pragma once
// One label of a print run as the printer port takes it: what the label is
// (the code as typed, the text line, the size, bar codes or text only, the
// symbology asked for) and the 9-pin bytes the run makes for it. A printer
// that takes ESC/P gets the bytes; one that takes pages lays the label out
// for its stock from the rest (platform/label_page/label_page_maker.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// The symbology a label asks for; `automatic` lets the page maker choose by
// the code and the stock (the 9-pin printer then prints Code 39).
enum class LabelSymbology { automatic, code39, ean13, upca, ean8, code128, qr };

// The names TAVOMIRE_SYMBOLOGY accepts, for the message that refuses a value.
inline constexpr std::string_view labelSymbologyNames = "auto, code39, ean13, upca, ean8, code128 or qr";

// The symbology a setting's value names, exactly as written; nothing for any
// other value.
std::optional<LabelSymbology> parseLabelSymbology(std::string_view name);

// The setting's name of a symbology ("ean13").
std::string_view labelSymbologyName(LabelSymbology symbology);

struct PrinterLabel {
    std::string code;  // code page 437, as typed, without the frame of '*'
    std::string text;  // code page 437, the text line as typed; empty: none
    int size = 1;      // the bar-code size, 1 to 5
    bool barCodes = true;
    LabelSymbology symbology = LabelSymbology::automatic;
    // The 9-pin bytes of the label, the run's leading spacing command before
    // its first label and the closing one after its last where they belong.
    std::vector<uint8_t> bytes;

    // The same label, whatever 9-pin bytes carry it.
    bool sameLabel(const PrinterLabel& other) const {
        return code == other.code && text == other.text && size == other.size && barCodes == other.barCodes &&
               symbology == other.symbology;
    }
};

}  // namespace tav
