#pragma once
// The database label flow: open and load the companion files, ask for a
// product code, look it up, show it, ask for the count, print; the print run
// ends in returnToEntry, which comes back to openDatabaseAndEnterCode, so all
// files are reloaded after every run. A missing record and a cancelled count
// go back to the product code prompt without reloading anything.
// The flow's steps are in screens/database/database_steps.h.

namespace tav {

class Session;

// Finds, checks and shows the product of request.productCode and sets
// request.textLine. Without such a product it shows showRecordNotFound and
// returns false.
bool lookUpAndShowProduct(Session& session);

// The red box "RECORD DOES NOT EXIST"; returns when Escape is pressed.
void showRecordNotFound(Session& session);

}  // namespace tav
