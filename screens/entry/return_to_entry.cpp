// After a run (or a refused code): back to the entry of the flow the main
// menu chose.
#include <string>

#include "screens/session.h"
#include "screens/steps.h"

namespace tav {

namespace {

constexpr int noteRow = 23;
constexpr int noteColumns = 78;

// What the rendered printer's layout said of the last run's label, centred
// on row 23 below the entry, where it stays until the screen is drawn anew.
void showLayoutNote(Session& session) {
    std::string& note = session.run.layoutNote;
    if (note.empty()) return;
    std::string line = "Note: " + note;
    if (line.size() > noteColumns) line.resize(noteColumns);
    session.kit.useNormalColors();
    session.kit.printAt(noteRow, 1 + static_cast<int>(noteColumns - line.size()) / 2, line);
    note.clear();
}

}  // namespace

Step returnToEntry(Session& session) {
    session.kit.clearWorkArea();
    showLayoutNote(session);
    if (session.menuChoice == MenuChoice::databaseFlow) return {openDatabaseAndEnterCode, stepOpenProductDatabase};
    return {runKeyboardEntry, stepLabelEntry};
}

}  // namespace tav
