#pragma once
// The steps of the entry screens: the keyboard flow's entry screen and label
// count, and the way back to the entry of either flow after a run.
#include "screens/step.h"

// X(name, number): the entry screens' step numbers.
#define TAV_ENTRY_STEPS(X)   \
    X(stepReturnToEntry, 50) \
    X(stepLabelEntry, 60)

namespace tav {

TAV_ENTRY_STEPS(TAV_STEP_CONSTANT)

Step returnToEntry(Session&);  // clears the work area, enters the current flow's entry

// The keyboard flow's entry screen and label count; continues with
// printLabelRun, runMainMenu (Escape) or itself (count cancelled).
Step runKeyboardEntry(Session&);

}  // namespace tav
