// The keyboard flow's entry step: the entry screen, then the label count,
// then the print run; Escape on the empty product field leaves for the main
// menu, Escape on the empty count draws the entry screen again.
#include "screens/entry/label_count_entry.h"
#include "screens/entry/label_entry.h"
#include "screens/session.h"
#include "screens/steps.h"

namespace tav {

Step runKeyboardEntry(Session& session) {
    if (runLabelEntry(session) == EntryOutcome::backToMenu) return {runMainMenu, stepMainMenu};
    if (runLabelCountEntry(session) == CountOutcome::countCancelled) return {runKeyboardEntry, stepLabelEntry};
    return {printLabelRun, stepPrintLabelRun};
}

}  // namespace tav
