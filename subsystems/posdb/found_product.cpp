/*
 * Joins the index search and the product file read into one result.
 */
#include "subsystems/posdb/found_product.h"

#include "subsystems/posdb/product_database.h"
#include "subsystems/posdb/product_lookup.h"

namespace tav {

FoundProduct lookUpProduct(RealModeMemory& memory, FarCaller& caller, RecordFile* productFile,
                           std::string_view productCode) {
    FoundProduct found;
    found.recordNumber = findProductRecord(memory, caller, productCode);
    // Record number 0 skips the file. The record then keeps its empty status, so exists() is
    // false.
    if (found.recordNumber >= 1) found.record = readProductRecord(productFile, found.recordNumber, found.bytesInFile);
    return found;
}

}  // namespace tav
