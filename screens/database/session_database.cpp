#include "screens/database/session_database.h"

#include <string>

#include "screens/session.h"
#include "subsystems/posdb/companion_layout.h"
#include "subsystems/posdb/product_database.h"

namespace tav {

void openProductDatabase(Session& session) {
    session.database.productFile = session.platform.files().openRecordFile(std::string(companion::productFileName));
    loadProductIndex(session.platform.files(), session.platform.process().availableMemoryTop(),
                     session.database.memory);
}

FoundProduct lookUpProduct(Session& session, std::string_view productCode) {
    return lookUpProduct(session.database.memory, session.platform.farCaller(), session.database.productFile.get(),
                         productCode);
}

ProductRecord readProductRecord(Session& session, uint32_t recordNumber) {
    return readProductRecord(session.database.productFile.get(), recordNumber);
}

}  // namespace tav
