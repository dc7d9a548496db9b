#pragma once
// The steps of the database flow: open and load the companion files, ask for
// a product code, look it up, ask for the count, print (see
// screens/database/database_flow.h); and the screen of missing files.
#include "screens/step.h"

// X(name, number): the database flow's step numbers.
#define TAV_DATABASE_STEPS(X)       \
    X(stepLabelCount, 70)           \
    X(stepOpenProductDatabase, 100) \
    X(stepProductCodeEntry, 110)    \
    X(stepLookUpProduct, 120)       \
    X(stepFilesNotFound, 130)

namespace tav {

TAV_DATABASE_STEPS(TAV_STEP_CONSTANT)

Step openDatabaseAndEnterCode(Session&);  // closes all files, openProductDatabase, product code prompt
Step runProductCodeEntryStep(Session&);   // the product code prompt only
Step lookUpProductStep(Session&);         // lookUpAndShowProduct, then the count or the prompt
Step databaseLabelCountStep(Session&);    // the count, then printLabelRun or the prompt
Step showFilesNotFound(Session&);         // error 53

}  // namespace tav
