// What a scanner reads from the printed paper: every bar-code symbol (a
// stack of bit-image strips that touch) is rasterized on its own and
// decoded with zbar, Code 39 only, in print order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/preview/page_layout.h"
#include "tools/preview/paper.h"

namespace tav::preview {

struct SymbolReading {
    std::size_t page = 0;  // 1-based
    bool readable = false;
    std::string data;  // what the decoder read, without start/stop characters
    bool pastPaperEdge = false;
};

// One reading per decoded symbol, or one unreadable reading per graphics
// block in which nothing could be decoded.
std::vector<SymbolReading> readSymbols(const Paper& paper, const SheetSettings& sheet, double dpi);

// Code 39 symbols zbar finds in an 8-bit grey image (0 = black), left to right.
std::vector<std::string> decodeCode39(const unsigned char* pixels, int width, int height);

}  // namespace tav::preview
