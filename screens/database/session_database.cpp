#include "screens/database/session_database.h"

#include <memory>
#include <string>

#include "screens/session.h"
#include "subsystems/posdb/companion_layout.h"
#include "subsystems/posdb/product_database.h"

namespace tav {

void openProductDatabase(Session& session) {
    FileSystem& files = session.platform.files();
    if (!session.database.memory) session.database.memory = std::make_unique<RealModeMemory>();
    // A set switched while the files were read may have given some files of
    // each: read them all again, so the session holds one whole set.
    constexpr int readingsAtMost = 3;
    for (int reading = 1;; ++reading) {
        const std::string version = files.fileSetVersion();
        session.database.productFile = files.openRecordFile(std::string(companion::productFileName));
        loadProductIndex(files, session.platform.process().availableMemoryTop(), *session.database.memory);
        if (files.fileSetVersion() == version || reading == readingsAtMost) break;
    }
    // The search runs soon: whatever it needs starts now, while the user types.
    session.platform.farCaller().prepare(*session.database.memory);
}

FoundProduct lookUpProduct(Session& session, std::string_view productCode) {
    if (!session.database.memory) session.database.memory = std::make_unique<RealModeMemory>();
    return lookUpProduct(*session.database.memory, session.platform.farCaller(), session.database.productFile.get(),
                         productCode);
}

ProductRecord readProductRecord(Session& session, uint32_t recordNumber) {
    return readProductRecord(session.database.productFile.get(), recordNumber);
}

}  // namespace tav
