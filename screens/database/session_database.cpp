/*
 * Connects the session's product file and memory image to the product functions, which take these
 * as plain arguments and not the session.
 */
#include "screens/database/session_database.h"

#include <memory>
#include <string>

#include "screens/session.h"
#include "subsystems/posdb/companion_layout.h"
#include "subsystems/posdb/product_database.h"

namespace tav {

void openProductDatabase(Session& session) {
    // The image is created at first use and then reused, so opening again loads into the same one.
    if (!session.database.memory) session.database.memory = std::make_unique<RealModeMemory>();
    session.database.productFile =
        loadProductSet(session.platform.files(), session.platform.process().availableMemoryTop(),
                       *session.database.memory, ProductFileUse::readAndWrite);
    // The search runs soon: whatever it needs starts now, while the user types.
    session.platform.farCaller().prepare(*session.database.memory);
}

FoundProduct lookUpProduct(Session& session, std::string_view productCode) {
    // A lookup before any opening still gets an image to work on.
    if (!session.database.memory) session.database.memory = std::make_unique<RealModeMemory>();
    // The extra arguments select another overload, so this is no recursion; the file pointer is
    // null when no file is held.
    return lookUpProduct(*session.database.memory, session.platform.farCaller(), session.database.productFile.get(),
                         productCode);
}

ProductRecord readProductRecord(Session& session, uint32_t recordNumber) {
    return readProductRecord(session.database.productFile.get(), recordNumber);
}

}  // namespace tav
