#pragma once
// A 1-bit page of a rendered printer (1 = black) as a PNG image of one bit a
// pixel, 0 black, with its resolution recorded: the pages tavomire-print
// writes with --format png and tavomire-preview with --media, byte for byte
// the same for the same page.
#include <string>

#include "platform/label_page/page_bitmap.h"

namespace tav::preview {

std::string pngOfPage(const labelpage::PageBitmap& page, int dotsPerInch);

}  // namespace tav::preview
