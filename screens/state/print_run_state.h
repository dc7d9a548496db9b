#pragma once
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/label_page/die_cut_sheets.h"
#include "subsystems/barcode/label_run.h"
#include "subsystems/ui/screen_kit.h"

namespace tav {

// What a print run keeps so that Retry can print the interrupted label again.
struct PrintRunState {
    LabelRun labels;  // the run's code, text line, count and bar code
    int currentLabel = 1;
    int lastLabel = 1;       // labelCount, or the label at which Escape stopped the run
    bool active = false;     // a run is printing
    std::string faultCause;  // why the printer refused, for the printer check
    // What the printer's layout of the label says of it (a size that fell to
    // a smaller one, a text line cut), in UTF-8, shown below the entry after
    // the run; empty: nothing to say.
    std::string layoutNote;
};

// "printed 5 of 12 labels of 123": how far a run got that ends the program,
// for whoever prints the rest.
inline std::string printedReport(const PrintRunState& run, int printed) {
    return "printed " + std::to_string(printed) + " of " + std::to_string(run.labels.labelCount) + " labels of " +
           run.labels.humanReadableLine;
}

// A fault's cause that may have left part of a label printed names that
// label: the first the printer had not wholly taken, where Retry goes on
// (the printer check's words, and the report of a fault that ends the program);
// one on sheets of labels names the labels on the sheets that printed.
inline std::string causeWithLabelNamed(const PrintRunState& run, std::string cause) {
    if (!run.active) return cause;
    cause = labelpage::withSheetLabelsNumbered(cause, run.currentLabel);
    constexpr std::string_view part = "; part of a label may have printed";
    if (!cause.ends_with(part)) return cause;
    cause.resize(cause.size() - part.size());
    return cause + "; part of label " + std::to_string(run.currentLabel) + " may have printed";
}

// The run's layout note, once, below the entry on rows 19 to 21 (where the
// printer check gives its words), centred, broken at blanks, where it stays
// until the screen is drawn anew.
inline void showLayoutNote(ScreenKit& kit, PrintRunState& run) {
    constexpr int firstRow = 19, lastRow = 21;
    constexpr size_t columns = 78;
    if (run.layoutNote.empty()) return;
    std::string rest = cp437::fromUtf8(run.layoutNote);
    run.layoutNote.clear();
    kit.useNormalColors();
    for (int row = firstRow; row <= lastRow && !rest.empty(); ++row) {
        std::string line = rest;
        rest.clear();
        if (line.size() > columns) {
            size_t cut = line.rfind(' ', columns);
            if (cut == std::string::npos || cut == 0) cut = columns;
            rest = line.substr(cut + (line[cut] == ' ' ? 1 : 0));
            line.resize(cut);
        }
        kit.printAt(row, 2 + static_cast<int>(columns - line.size()) / 2, line);
    }
}

}  // namespace tav
