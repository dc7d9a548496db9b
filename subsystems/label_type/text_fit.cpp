#include "subsystems/label_type/text_fit.h"

namespace tav::labeltype {

FittedLine fitLine(const TypeFace& face, std::string_view utf8, double points, int maxWidth, int dotsPerInch) {
    FittedLine line;
    line.text = std::string(utf8);
    for (line.points = points; line.points > smallestPoints; line.points -= 0.5) {
        line.width = face.widthOf(utf8, line.points, dotsPerInch);
        if (line.width <= maxWidth) return line;
    }
    line.points = smallestPoints;
    line.width = face.widthOf(utf8, line.points, dotsPerInch);
    if (line.width <= maxWidth) return line;
    line.cut = true;
    // The most characters that fit with the ellipsis: a width is the sum of
    // the advances, so it grows with every character kept, and the count is
    // found by halving (each try sets the whole start again).
    auto cutAt = [&](size_t count) { return std::string(firstCodePoints(utf8, count)) + "\u2026"; };
    size_t fits = 0, tooMany = codePointsOf(utf8).size();  // 0 characters stand for the ellipsis alone
    while (tooMany - fits > 1) {
        const size_t middle = fits + (tooMany - fits) / 2;
        (face.widthOf(cutAt(middle), line.points, dotsPerInch) <= maxWidth ? fits : tooMany) = middle;
    }
    line.text = cutAt(fits);
    line.width = face.widthOf(line.text, line.points, dotsPerInch);
    return line;
}

}  // namespace tav::labeltype
