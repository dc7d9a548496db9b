/*
 * Closes the product file; with none open it does nothing.
 */
#include "screens/session.h"

namespace tav {

void Session::closeAllFiles() { database.productFile.reset(); }

}  // namespace tav
