#pragma once
// What a scanner reads from the printed paper: every bar-code symbol (a
// stack of bit-image strips that touch) is drawn on its own small raster
// and decoded with zbar, in print order: as Code 39, else as Code 128,
// EAN-13, UPC-A or EAN-8 across its bars, else as a QR Code.  A symbol that does
// not lie wholly on the paper cannot be scanned as printed.
#include <cstddef>
#include <string>
#include <vector>

#include "tools/preview/escp_model.h"
#include "tools/preview/page_layout.h"
#include "tools/preview/page_stream.h"

namespace tav::preview {

inline constexpr double checkDpi = 300;  // what a label scanner resolves, and more

struct SymbolReading {
    size_t page = 0;  // 1-based
    bool readable = false;
    std::string data;      // what the decoder read, without start/stop characters
    std::string offPaper;  // how the symbol lies off the paper; empty when it lies on it
    // A quiet zone on the paper narrower than a scanner needs, in words; empty
    // when both are wide enough (only the first reading of a symbol says so).
    std::string shortQuietZone;
    std::string symbology;  // zbar's name of the symbology read ("CODE-39", "EAN-13", ...)
};

// One reading per decoded symbol of the page, or one unreadable reading per
// symbol in which nothing could be decoded or that lies off the paper.
std::vector<SymbolReading> checkSymbols(const PageView& page, const SheetSettings& sheet);

// Every symbol of a whole paper.
std::vector<SymbolReading> readSymbols(const Paper& paper, const SheetSettings& sheet);

}  // namespace tav::preview
