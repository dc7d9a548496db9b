#pragma once
// The sheets of die-cut labels office printers take (US Letter or A4): the
// paper, the labels across and down, a label's size and where each lies.
// Lengths are in hundredths of a millimetre, as media sizes are. Pure data
// and arithmetic: the printers that take pages, the settings and the files
// of tavomire-print all place labels by it.
#include <optional>
#include <string>
#include <string_view>

#include "platform/label_page/page_bitmap.h"
#include "platform/label_page/page_media.h"

namespace tav::labelpage {

struct LabelSheet {
    std::string_view name;       // as --sheet and TAVOMIRE_SHEET name it: "avery-5160"
    std::string_view paperName;  // PWG: na_letter_8.5x11in, iso_a4_210x297mm
    int paperWidth = 0, paperHeight = 0;
    int across = 0, down = 0;
    int labelWidth = 0, labelHeight = 0;
    int left = 0, top = 0;             // the first label's top left corner on the paper
    int stepAcross = 0, stepDown = 0;  // from one label's corner to the next one's
    int labelsPerSheet() const { return across * down; }
};

// What --sheet and TAVOMIRE_SHEET accept, for the message that refuses a value.
inline constexpr std::string_view sheetNames = "avery-5160, avery-5163, avery-5167, avery-l7160 or avery-l7651";

// The sheet a name gives, exactly as written; nothing for any other name.
std::optional<LabelSheet> labelSheetNamed(std::string_view name);

// The sheet's paper as a media (no margins).
PageMedia sheetPaper(const LabelSheet& sheet);

// The die-cut label at `place` (0 the top left, across first) in the dots of
// the paper at `resolution`.
DotRect labelPlace(const LabelSheet& sheet, int place, Resolution resolution);

// A die-cut label as the stock a label is laid out on, on paper whose
// printer cannot print within `paper`'s margins: where those reach into
// the labels of the sheet's outer columns or rows, every label gets as much
// margin on both sides, so that each label stays centred on its die-cut
// label and none prints where the printer cannot.
PageMedia dieCutLabelMedia(const LabelSheet& sheet, const PageMedia& paper);

// The words a printer fault's cause ends with in a run on sheets: how many
// sheets printed and how many of the job's labels they hold ("; 2 sheets
// printed, with the job's first 60 labels"; "; no sheet printed").
std::string sheetsPrintedWords(int sheets, long labels);

// The cause with those words naming the labels by their numbers, the first
// label not on a printed sheet being `firstNotPrinted` ("; 2 sheets printed,
// with labels 1 to 60"); any other cause as it is.
std::string withSheetLabelsNumbered(std::string cause, long firstNotPrinted);

}  // namespace tav::labelpage
