#pragma once
#include <cstdint>
#include <string>

#include "subsystems/barcode/bar_code_geometry.h"

namespace tav {

// What a print run keeps so that Retry can print the interrupted label again.
struct PrintRunState {
    std::string humanReadableLine;
    std::string barPattern;
    BarCodeGeometry geometry;
    uint16_t rowColumns = 0;
    int currentLabel = 1;
    int lastLabel = 1;       // labelCount, or the label at which Escape stopped the run
    bool active = false;     // a run is printing
    bool textOnly = false;   // the run prints labels without bar codes
    std::string faultCause;  // why the printer refused, for the printer check
};

}  // namespace tav
