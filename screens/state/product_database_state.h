#pragma once
#include <memory>

#include "platform/devices.h"

namespace tav {

// The open product file and the memory image holding the index and routines
// (made when the database flow first loads them: a keyboard session never
// holds the 1 MiB).
struct ProductDatabaseState {
    std::unique_ptr<RecordFile> productFile;
    std::unique_ptr<RealModeMemory> memory;
    // Set when the missing-files screen has asked for a restart; a restart
    // that fails comes back to that screen with it still set.
    bool restartAttempted = false;
};

}  // namespace tav
