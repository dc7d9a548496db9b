// The keyboard flow's entry step: the entry screen, then the label count,
// then the print run; Escape on the empty product field leaves for the main
// menu, Escape on the empty count draws the entry screen again.
#include "app/session.h"
#include "app/steps.h"
#include "entry/label_count_entry.h"
#include "entry/label_entry.h"

namespace tav {

Step runKeyboardEntry(Session& s) {
    if (runLabelEntry(s) == EntryOutcome::backToMenu) return {runMainMenu, stepMainMenu};
    if (runLabelCountEntry(s) == CountOutcome::countCancelled) return {runKeyboardEntry, stepLabelEntry};
    return {printLabelRun, stepPrintLabelRun};
}

}  // namespace tav
