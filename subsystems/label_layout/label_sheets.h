#pragma once
// The sheets of die-cut labels office printers take (US Letter or A4): the
// paper, the labels across and down, a label's size and where each lies.
// Lengths are in hundredths of a millimetre, as media sizes are.
#include <optional>
#include <string>
#include <string_view>

#include "platform/label_page/page_bitmap.h"
#include "platform/label_page/page_media.h"

namespace tav::labellayout {

struct LabelSheet {
    std::string_view name;       // as --sheet names it: "avery-5160"
    std::string_view paperName;  // PWG: na_letter_8.5x11in, iso_a4_210x297mm
    int paperWidth = 0, paperHeight = 0;
    int across = 0, down = 0;
    int labelWidth = 0, labelHeight = 0;
    int left = 0, top = 0;             // the first label's top left corner on the paper
    int stepAcross = 0, stepDown = 0;  // from one label's corner to the next one's
    int labelsPerSheet() const { return across * down; }
};

// What --sheet accepts, for the message that refuses a value.
inline constexpr std::string_view sheetNames = "avery-5160, avery-5163, avery-5167, avery-l7160 or avery-l7651";

// The sheet a name gives, exactly as written; nothing for any other name.
std::optional<LabelSheet> labelSheetNamed(std::string_view name);

// The sheet's paper as a media (no margins).
labelpage::PageMedia sheetPaper(const LabelSheet& sheet);

// The die-cut label at `place` (0 the top left, across first) in the dots of
// the paper at `dotsPerInch`.
labelpage::DotRect labelPlace(const LabelSheet& sheet, int place, int dotsPerInch);

}  // namespace tav::labellayout
