#pragma once
// A label for an EPL2 printer: the image buffer cleared, the label's width
// and length set, the page drawn as one graphic (GW) and printed once.
#include <string>

#include "platform/label_page/page_bitmap.h"

namespace tav::labellang {

struct Epl2Options {
    // The gap between labels in dots (Q's second parameter): 3 mm at 203 dpi.
    int gapDots = 24;
};

// N, q (width in dots), Q (length in dots, gap), GW 0,0 with the page's rows
// as raw bytes (on EPL a set bit is white, so the page's bits inverted, its
// padding dots white), P1. Every command ends with a line feed.
std::string epl2Label(const labelpage::PageBitmap& page, const Epl2Options& options = {});

}  // namespace tav::labellang
