#pragma once
#include <string>

#include "subsystems/barcode/label_run.h"

namespace tav {

// What a print run keeps so that Retry can print the interrupted label again.
struct PrintRunState {
    LabelRun labels;  // the run's code, text line, count and bar code
    int currentLabel = 1;
    int lastLabel = 1;       // labelCount, or the label at which Escape stopped the run
    bool active = false;     // a run is printing
    std::string faultCause;  // why the printer refused, for the printer check
    // What the printer's layout of the label says of it (a size that fell to
    // a smaller one, a text line cut), shown on row 23 of the entry screen
    // after the run; empty: nothing to say.
    std::string layoutNote;
};

// "printed 5 of 12 labels of 123": how far a run got that ends the program,
// for whoever prints the rest.
inline std::string printedReport(const PrintRunState& run, int printed) {
    return "printed " + std::to_string(printed) + " of " + std::to_string(run.labels.labelCount) + " labels of " +
           run.labels.humanReadableLine;
}

}  // namespace tav
