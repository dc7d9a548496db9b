#pragma once
// The stock a label is laid out for: the media in whole printer dots at the
// printer's resolution (the same across and down), and the margins the
// printer cannot print in. The common label stocks name the smallest that
// takes a label refused on the one loaded.
#include <span>
#include <string_view>

#include "platform/label_page/page_media.h"

namespace tav::labellayout {

struct LabelStock {
    int width = 0;  // dots
    int height = 0;
    int dotsPerInch = 0;
    int leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;  // dots
};

struct CommonStock {
    std::string_view name;  // PWG
    double widthInches = 0, heightInches = 0;
};

// The common label stocks, smallest first.
std::span<const CommonStock> commonStocks();

// The stock of a rendered printer's media at its resolution (across; the
// layout takes square dots), margins included.
LabelStock stockOfMedia(const labelpage::PageMedia& media, labelpage::Resolution resolution);

// A common stock at a resolution, without margins.
LabelStock stockOf(const CommonStock& common, int dotsPerInch);

// Millimetres in dots at a resolution: the nearest dot, and the fewest dots
// that reach it.
int nearestDots(double millimetres, int dotsPerInch);
int dotsReaching(double millimetres, int dotsPerInch);

}  // namespace tav::labellayout
