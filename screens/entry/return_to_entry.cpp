// After a run (or a refused code): back to the entry of the flow the main
// menu chose.
#include "screens/session.h"
#include "screens/steps.h"

namespace tav {

Step returnToEntry(Session& session) {
    session.kit.clearWorkArea();
    if (session.menuChoice == MenuChoice::databaseFlow) {
        // The code prompt keeps the rest of the screen: the note stays below it.
        showLayoutNote(session.kit, session.run);
        return {openDatabaseAndEnterCode, stepOpenProductDatabase};
    }
    return {runKeyboardEntry, stepLabelEntry};
}

}  // namespace tav
