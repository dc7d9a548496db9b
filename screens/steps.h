#pragma once
// Every step of the program, by the folder that owns it. A step does its
// screen's work and returns the step that follows (see app/step.h).
#include "base/program_error.h"
#include "screens/step.h"

namespace tav {

// Step numbers, shown on row 10 of the error screen.
enum StepNumber : int {
    stepStartup = 10,
    stepMainMenu = 20,
    stepResumeMainMenu = 21,
    stepExitToDos = 30,
    stepOptionMenus = 40,
    stepDescriptionMenu = 41,
    stepPriceMenu = 42,
    stepSizeMenu = 43,
    stepReturnToEntry = 50,
    stepLabelEntry = 60,
    stepLabelCount = 70,
    stepPrintLabelRun = 80,
    stepPrintBarCodedLabels = 81,
    stepPrintTextOnlyLabels = 82,
    stepPrinterCheck = 90,
    stepOpenProductDatabase = 100,
    stepProductCodeEntry = 110,
    stepLookUpProduct = 120,
    stepFilesNotFound = 130,
    stepErrorTrap = 140,
};

// app/
Step runStartup(Session&);
Step runMainMenu(Session&);     // drawn afresh, item 1 highlighted
Step resumeMainMenu(Session&);  // key wait only, nothing redrawn
Step exitToDos(Session&);

// options/: the description, price and size menus; confirming the size menu
// derives textMode and continues with returnToEntry.
Step runOptionMenus(Session&);

// barcode/
Step returnToEntry(Session&);        // clears the work area, enters the current flow's entry
Step printLabelRun(Session&);        // frames, checks and prints request; then returnToEntry
Step printBarCodedLabels(Session&);  // from run.currentLabel to the end of the run
Step printTextOnlyLabels(Session&);  // the same for labels without bar codes
Step runPrinterCheck(Session&);      // the Retry/Abort box (errors 25, 27, 57)

// entry/: the keyboard flow's entry screen and label count; continues with
// printLabelRun, runMainMenu (Escape) or itself (count cancelled).
Step runKeyboardEntry(Session&);

// posdb/: the database flow.
Step openDatabaseAndEnterCode(Session&);  // closes all files, openProductDatabase, product code prompt
Step runProductCodeEntryStep(Session&);   // the product code prompt only
Step showFilesNotFound(Session&);         // error 53

// errors/
Step errorTrap(Session&, const ProgramError& failure);

}  // namespace tav
