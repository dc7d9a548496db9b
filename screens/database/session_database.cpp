#include "screens/database/session_database.h"

#include <memory>
#include <string>

#include "screens/session.h"
#include "subsystems/posdb/companion_layout.h"
#include "subsystems/posdb/product_database.h"
#include "subsystems/posdb/product_lookup.h"

namespace tav {

void openProductDatabase(Session& session) {
    session.database.productFile = session.platform.files().openRecordFile(std::string(companion::productFileName));
    if (!session.database.memory) session.database.memory = std::make_unique<RealModeMemory>();
    loadProductIndex(session.platform.files(), session.platform.process().availableMemoryTop(),
                     *session.database.memory);
    // The search runs soon: whatever it needs starts now, while the user types.
    session.platform.farCaller().prepare(*session.database.memory);
}

uint32_t findProductRecord(Session& session, std::string_view productCode) {
    if (!session.database.memory) session.database.memory = std::make_unique<RealModeMemory>();
    return findProductRecord(*session.database.memory, session.platform.farCaller(), productCode);
}

ProductRecord readProductRecord(Session& session, uint32_t recordNumber) {
    return readProductRecord(session.database.productFile.get(), recordNumber);
}

}  // namespace tav
