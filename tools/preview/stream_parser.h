// Reading a captured printer stream the way a 9-pin ESC/P printer does.
//
// Understood: ESC 3 n (line spacing n/216 inch), ESC 2 (1/6 inch),
// ESC * 1 nL nH and its column bytes (120-dpi bit image, bit 7 = top pin),
// CR, LF, and the printable code page 437 characters 32-126 and 128-255 in
// the draft font.  Anything else raises a StreamError naming its offset.
#pragma once

#include <cstdint>
#include <span>

#include "tools/preview/paper.h"

namespace tav::preview {

Paper parseStream(std::span<const std::uint8_t> bytes);

}  // namespace tav::preview
