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
    for (size_t count = codePointsOf(utf8).size(); count-- > 0;) {
        line.text = std::string(firstCodePoints(utf8, count)) + "\u2026";
        line.width = face.widthOf(line.text, line.points, dotsPerInch);
        if (line.width <= maxWidth) return line;
    }
    return line;
}

}  // namespace tav::labeltype
