#pragma once
// The companion files of one directory, loaded as the database flow loads
// them (subsystems/posdb/product_database.h), for the lookups of one
// invocation of tavomire-print --database. The product file is opened for
// reading only and never created.
//
// Each lookup runs on the memory image as it was loaded: the flow reloads
// every file after each print run, so its lookup of the next product meets
// the image as loaded too, and a routine that writes into memory cannot
// change what a later code finds.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"
#include "subsystems/posdb/found_product.h"

namespace tav::print {

class ProductSet {
public:
    // The files the flow opens, in its order: the product file, the index
    // files (the third only with memoryTop at 550000 or more), the routines.
    static std::vector<std::string> neededFiles(uint32_t memoryTop);
    // Those of them that are not there (error 53 on opening).
    static std::vector<std::string> missingFiles(FileSystem& files, uint32_t memoryTop);

    // Raises what the flow's loading raises (53, 54, 62, 7, the file
    // system's errors).
    ProductSet(FileSystem& files, uint32_t memoryTop, FarCaller& caller);

    // The routine's failures are raised as the far caller raises them.
    FoundProduct lookUp(std::string_view productCode);

private:
    FarCaller& caller_;
    std::unique_ptr<RecordFile> productFile_;
    RealModeMemory loaded_, memory_;
};

}  // namespace tav::print
