#pragma once
// One label as a rendered printer prints it: what the 9-pin stream of the
// label draws (the ESC/P model, platform/escp), redrawn in whole printer
// dots. The bars become solid rectangles, every narrow element one width and
// every wide element one width, at the 9-pin symbol's ratio of wide to narrow
// (at least 2:1) and its width as near as whole dots allow; the text keeps
// the draft font's dots, each snapped to the printer's grid. The Code 39
// quiet zone, 10 narrow elements, is kept on both sides of a symbol.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/escp/paper.h"
#include "platform/label_page/page_bitmap.h"
#include "platform/label_page/page_media.h"

namespace tav::labelpage {

inline constexpr int quietZoneElements = 10;

struct LabelArt {
    int width = 0;  // dots, quiet zones included
    int height = 0;
    std::vector<DotRect> rects;  // from the label's top left corner
    int narrowDots = 0;          // 0 when the label has no bar code
    int wideDots = 0;
};

// The label that `paper` holds (the stream of one label).
LabelArt labelArt(const escp::Paper& paper, Resolution resolution);

// The same from the label's bytes; raises escp::StreamError for a stream
// the model cannot follow.
LabelArt labelArtOfStream(std::span<const uint8_t> bytes, Resolution resolution);

}  // namespace tav::labelpage
