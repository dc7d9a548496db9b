#pragma once
// A product code looked up as the database flow looks it up: its record
// number through the companion search routine (product_lookup.h), then that
// record of the product file (product_database.h). Both the flow and
// tavomire-print --database find their products so.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/devices.h"
#include "subsystems/posdb/product_record.h"

namespace tav {

struct FoundProduct {
    uint32_t recordNumber = 0;  // 0: the index holds no such code
    ProductRecord record;       // zero bytes where the product file ends
    size_t bytesInFile = 0;     // how many of the record's 71 bytes the product file holds

    // A product to print: a record number of 1 or more whose status is "0L".
    bool exists() const { return recordNumber >= 1 && record.exists(); }
};

// The routine's failures are raised as the far caller raises them (error 5,
// error 7); with no product file every record reads as zero bytes.
FoundProduct lookUpProduct(RealModeMemory& memory, FarCaller& caller, RecordFile* productFile,
                           std::string_view productCode);

}  // namespace tav
