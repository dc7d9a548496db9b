#pragma once
#include <cstdint>
#include <string>

namespace tav {

struct BarCodeGeometry {
    int barLines = 5;
    int narrowDots = 1;
    int wideDots = 3;
    int spaceExtraDots = 1;
    friend bool operator==(const BarCodeGeometry&, const BarCodeGeometry&) = default;
};

// What a print run keeps so that Retry can print the interrupted label again.
struct PrintRunState {
    std::string humanReadableLine;
    std::string barPattern;
    BarCodeGeometry geometry;
    uint16_t rowColumns = 0;
    int currentLabel = 1;
    bool active = false;        // a run is printing
    bool textOnly = false;      // the run prints labels without bar codes
};

}  // namespace tav
