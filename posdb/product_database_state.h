#pragma once
#include <memory>

#include "platform/devices.h"

namespace tav {

// The open product file and the memory image holding the index and routines.
struct ProductDatabaseState {
    std::unique_ptr<RecordFile> productFile;
    RealModeMemory memory;
};

}  // namespace tav
