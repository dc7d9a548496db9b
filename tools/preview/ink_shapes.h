#pragma once
// The ink of a page as a few shapes: dots that touch, in equal neighbouring
// columns of bit-image graphics and in touching pins of a column, make one
// shape, so a bar costs one shape however many dots it took.  Text keeps its
// dots, whose look is the draft font's.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/preview/paper.h"

namespace tav::preview {

// Every point within a dot radius of the rectangle [x0, x1] x [y0, y1] of
// dot centres, in units of the stream: one dot when x0 == x1 and y0 == y1,
// otherwise a rectangle with round corners.
struct InkShape {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const InkShape&) const = default;
};

// Whether two dots of `diameterUnits` whose centres lie `distance` apart touch.
bool dotsTouch(int64_t distance, double diameterUnits);

// The most shapes a run is drawn with: a text run's dots; for a graphics
// run, a shape for each group of touching pins in each group of touching
// columns (fewer when they continue the bars of the strip above).
size_t mostInkShapes(const DotRun& run, double diameterUnits);

// Joins the graphics runs given in print order into bar shapes.
class BarShaper {
public:
    explicit BarShaper(double diameterUnits);

    void add(const DotRun& run);  // graphics runs only
    const std::vector<InkShape>& shapes() const { return shapes_; }

private:
    void addSegment(int64_t x0, int64_t x1, int64_t y0, int64_t y1);

    // The last shape of each column range: open addressing, as a page's
    // bars look it up for every strip.
    struct Slot {
        int64_t x0 = 0, x1 = -1;  // x1 < x0: empty
        size_t shape = 0;
    };
    Slot& slotFor(int64_t x0, int64_t x1);

    bool columnsTouch_;
    bool pinsTouch_;
    double reach_;  // the farthest two dot centres lie apart and still touch
    std::vector<InkShape> shapes_;
    std::vector<Slot> slots_ = std::vector<Slot>(64);
    size_t used_ = 0;
};

// The dots of a text run, one shape each.
void addTextDots(std::vector<InkShape>& out, const DotRun& run);

}  // namespace tav::preview
