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
};

}  // namespace tav
