#pragma once
// The companion files as the session holds them: the open product file and
// the memory image with the index and the routines.
#include <cstdint>
#include <string_view>

#include "subsystems/posdb/found_product.h"
#include "subsystems/posdb/product_record.h"

namespace tav {

class Session;

// Opens "DATABASE.QAR" (read and write, created empty when missing; nothing is
// ever written), then loads the index and the routines into the session's
// memory image (see subsystems/posdb/product_database.h); all again where the
// directory was switched to another set meanwhile (FileSystem::fileSetVersion).
void openProductDatabase(Session& session);

// The code's record number and record, as lookUpProduct finds them.
FoundProduct lookUpProduct(Session& session, std::string_view productCode);

// Record n of the open product file (zero bytes with none open).
ProductRecord readProductRecord(Session& session, uint32_t recordNumber);

}  // namespace tav
