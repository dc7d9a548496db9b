#pragma once
// A line of text fitted to a width: set smaller, a half point at a time, down
// to the smallest size, then cut at a whole character with an ellipsis.
#include <string>
#include <string_view>

#include "subsystems/label_type/type_face.h"

namespace tav::labeltype {

inline constexpr double smallestPoints = 6.0;

struct FittedLine {
    std::string text;  // as set: the whole text, or its start and "…"
    double points = 0;
    int width = 0;  // dots
    bool cut = false;
};

FittedLine fitLine(const TypeFace& face, std::string_view utf8, double points, int maxWidth, int dotsPerInch);

}  // namespace tav::labeltype
