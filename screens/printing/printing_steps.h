#pragma once
// The steps of printing: the print run the session's request makes, label by
// label, and the Retry/Abort box of a printer that refused a byte.
#include "screens/step.h"

// X(name, number): the printing steps' numbers.
#define TAV_PRINTING_STEPS(X)      \
    X(stepPrintLabelRun, 80)       \
    X(stepPrintBarCodedLabels, 81) \
    X(stepPrintTextOnlyLabels, 82) \
    X(stepPrinterCheck, 90)

namespace tav {

TAV_PRINTING_STEPS(TAV_STEP_CONSTANT)

Step printLabelRun(Session&);        // frames, checks and prints request; then returnToEntry
Step printBarCodedLabels(Session&);  // from run.currentLabel to the end of the run
Step printTextOnlyLabels(Session&);  // the same for labels without bar codes
Step runPrinterCheck(Session&);      // the Retry/Abort box (errors 25, 27, 57)

}  // namespace tav
