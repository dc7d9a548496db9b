/*
 * Draws shapes with round ends into rows of grey pixels, with edges softened by how much of each
 * pixel the ink covers. A band is used in a fixed order: start sets its place and size, ink draws
 * the rows that differ from the row above, and copyRepeatedRows fills in the rest; until then the
 * skipped rows hold old pixels. Straight stretches of bars therefore cost one drawn row, and
 * single dots are stamped from stored patterns. rasterize runs this once over a whole image.
 */
#include "tools/preview/raster.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tav::preview {
namespace {

// Scales what is left of the paper, so overlapping ink multiplies and never brightens: 255 at half
// cover becomes 128, and at half cover again 64. Cover may come out slightly above 1 from rounding
// and then simply gives black.
uint8_t darkened(uint8_t paper, float cover) {
    return cover >= 1 ? 0 : static_cast<uint8_t>(static_cast<float>(paper) * (1 - cover) + 0.5f);
}

}  // namespace

// Resizing does not clear the pixels; ink sets the background of the rows it draws.
void Band::start(int top, int rows, int paperColumns) {
    top_ = top;
    rows_ = rows;
    paperColumns_ = std::clamp(paperColumns, 0, width_);
    pixels_.resize(static_cast<size_t>(width_) * rows);
}

// White up to the edge of the paper and offPaperGrey beyond it. i counts rows within the band, not
// in the image.
void Band::fillBackground(int i) {
    uint8_t* line = pixels_.data() + static_cast<ptrdiff_t>(i) * width_;
    std::memset(line, 255, static_cast<size_t>(paperColumns_));
    std::memset(line + paperColumns_, offPaperGrey, static_cast<size_t>(width_ - paperColumns_));
}

// The half widths of a shape's ends at the subRows samples of a row; the
// bars of a symbol share their ends, so these come from a small cache.
const std::array<double, Band::subRows>& Band::endHalfWidths(int row, const PixelShape& s) {
    EndRow& cached = endRows_[static_cast<size_t>(row) % endRows_.size()];
    // The columns of the shape are not compared, since the result depends only on row, ends and
    // radius. The reference returned stays good only until another row or shape takes the same
    // slot, so callers use it up at once.
    if (cached.row == row && cached.y0 == s.y0 && cached.y1 == s.y1 && cached.radius == s.radius) return cached.half;
    cached = {row, s.y0, s.y1, s.radius, {}};
    const double r = s.radius;
    for (int k = 0; k < subRows; ++k) {
        const double y = row + (k + 0.5) / subRows;
        const double dy = y < s.y0 ? s.y0 - y : (y > s.y1 ? y - s.y1 : 0);
        // Half the chord of the circle at distance dy from its centre: radius 5 and dy 3 give 4.
        // -1 marks a sample that misses the shape, and between the two centres the full radius
        // applies.
        cached.half[static_cast<size_t>(k)] = dy >= r ? -1 : (dy == 0 ? r : std::sqrt(r * r - dy * dy));
    }
    return cached.half;
}

// Leaves in cover_ the share of each of n columns, from colFrom on, that the shape covers in this
// row. Each sample adds 1/subRows of its exact width.
void Band::coverEndRow(int row, const PixelShape& s, int colFrom, int n) {
    cover_.assign(static_cast<size_t>(n), 0);
    full_.assign(static_cast<size_t>(n) + 1, 0);
    const float weight = 1.0f / subRows;
    for (const double half : endHalfWidths(row, s)) {
        if (half < 0) continue;
        const double a = std::max(s.x0 - half - colFrom, 0.0), b = std::min(s.x1 + half - colFrom, double(n));
        if (b <= a) continue;
        const int ia = static_cast<int>(a), ib = static_cast<int>(b);
        if (ia == ib) {
            cover_[ia] += static_cast<float>(b - a) * weight;
            continue;
        }
        cover_[ia] += static_cast<float>(ia + 1 - a) * weight;
        // Wholly covered columns are noted only as a step up and a step down in full_, and summed
        // at the end. A sample from 1.25 to 4.5 adds 0.75 of its weight to column 1, the full
        // weight to columns 2 and 3, and half to column 4. full_ has one element more than there
        // are columns because ib can equal n.
        full_[ia + 1] += weight;
        full_[ib] -= weight;
        if (ib < n) cover_[ib] += static_cast<float>(b - ib) * weight;
    }
    float whole = 0;
    for (int i = 0; i < n; ++i) {
        whole += full_[i];
        cover_[i] += whole;
    }
}

// One row of one shape.  A row between the outer dot centres is covered
// exactly across; a row through the round ends is sampled subRows times
// down, each sample exact across.
void Band::inkRow(uint8_t* line, int row, const PixelShape& s) {
    const double r = s.radius;
    const int colFrom = std::max(0, static_cast<int>(std::floor(s.x0 - r)));
    const int colTo = std::min(width_, static_cast<int>(std::ceil(s.x1 + r)));
    // A shape wholly left or right of the image ends here, which also keeps the column indexes
    // below within the line.
    if (colFrom >= colTo) return;
    // The width is the same over the height of such a row, so no samples are needed. An extent
    // from 2.25 to 5.5 gives column 2 a cover of 0.75, makes 3 and 4 black and gives column 5 a
    // cover of 0.5.
    if (row >= s.fullFrom() && row < s.fullTo()) {
        const double a = std::max(s.x0 - r, 0.0), b = std::min(s.x1 + r, static_cast<double>(width_));
        const int ia = static_cast<int>(a), ib = static_cast<int>(b);
        if (ia == ib) {
            line[ia] = darkened(line[ia], static_cast<float>(b - a));
            return;
        }
        line[ia] = darkened(line[ia], static_cast<float>(ia + 1 - a));
        if (ib > ia + 1) std::memset(line + ia + 1, 0, static_cast<size_t>(ib - ia - 1));
        // At the right edge of the image ib equals width_, one past the last pixel.
        if (ib < width_) line[ib] = darkened(line[ib], static_cast<float>(b - ib));
        return;
    }
    coverEndRow(row, s, colFrom, colTo - colFrom);
    for (int i = 0; i < colTo - colFrom; ++i) {
        // The running sum of steps can leave a tiny remainder where nothing is covered; the
        // threshold ignores it.
        if (cover_[i] > 1e-6f) line[colFrom + i] = darkened(line[colFrom + i], cover_[i]);
    }
}

// A dot's centre, to 1/dotPhases of a pixel, picks one of the stamps.
void Band::inkDot(const PixelShape& dot) {
    // The stamps fit one radius only, so another radius throws them all away. Dots of mixed sizes
    // in turn would rebuild them again and again.
    if (dot.radius != spriteRadius_) {
        spriteRadius_ = dot.radius;
        // The extra pixel leaves room for the fraction of the centre: radius 2.3 gives a half size
        // of 4 and a side of 9, and a centre between 4 and 5 stays clear of both borders.
        spriteHalf_ = static_cast<int>(std::ceil(dot.radius)) + 1;
        sprites_.assign(dotPhases * dotPhases, {});
    }
    // Rounding comes before the split into whole pixel and fraction, so a centre rounded up to the
    // next pixel moves there with fraction zero and phase stays within the table.
    const double x = std::floor(dot.x0 * dotPhases + 0.5) / dotPhases;
    const double y = std::floor(dot.y0 * dotPhases + 0.5) / dotPhases;
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    const int phase = static_cast<int>((y - cy) * dotPhases) * dotPhases + static_cast<int>((x - cx) * dotPhases);
    const int side = 2 * spriteHalf_ + 1;
    std::vector<float>& sprite = sprites_[static_cast<size_t>(phase)];
    // Each stamp is made when its phase first occurs, by drawing a dot of zero length with the
    // same code as the round ends.
    if (sprite.empty()) {
        const PixelShape centred{x - cx + spriteHalf_, y - cy + spriteHalf_, x - cx + spriteHalf_, y - cy + spriteHalf_,
                                 dot.radius};
        sprite.resize(static_cast<size_t>(side * side));
        for (int j = 0; j < side; ++j) {
            coverEndRow(j, centred, 0, side);
            std::copy(cover_.begin(), cover_.end(), sprite.begin() + j * side);
        }
    }
    const int left = cx - spriteHalf_, top = cy - spriteHalf_;
    // left may be negative or the stamp may run past the right edge; from and to cut it to the
    // columns of the image.
    const int from = std::max(0, -left), to = std::min(side, width_ - left);
    for (int row = std::max(top, top_); row < std::min(top + side, top_ + rows_); ++row) {
        // A row that will be copied from the one above has no background yet, and any ink put
        // there would be overwritten.
        if (!dirty_[row - top_]) continue;
        uint8_t* line = pixels_.data() + static_cast<ptrdiff_t>(row - top_) * width_ + left;
        const float* cover = sprite.data() + static_cast<ptrdiff_t>(row - top) * side;
        for (int i = from; i < to; ++i) {
            if (cover[i] > 1e-6f) line[i] = darkened(line[i], cover[i]);
        }
    }
}

// The rows of the band that a shape draws differently from the row above
// are drawn shape by shape; the others repeat the row above.
void Band::ink(const std::vector<const PixelShape*>& shapes) {
    const int end = top_ + rows_;
    dirty_.assign(static_cast<size_t>(rows_), 0);
    // The first row has none above it in the band to copy from, so it is always drawn. The band
    // needs at least one row.
    dirty_[0] = 1;
    auto mark = [&](int from, int to) {  // rows [from, to], clipped to the band
        for (int row = std::max(from, top_); row <= std::min(to, end - 1); ++row) dirty_[row - top_] = 1;
    };
    for (const PixelShape* s : shapes) {
        if (s->fullFrom() < s->fullTo()) {
            // The first full row is marked too, as it differs from the round end above it, and so
            // is endRow, the first row without the shape. With ends at rows 10 and 100 and full
            // rows from 12 up to 98, rows 10 to 12 and 98 to 100 are drawn and 13 to 97 repeat row
            // 12, unless another shape marks them.
            mark(s->topRow(), s->fullFrom());
            mark(s->fullTo(), s->endRow());
        } else {
            mark(s->topRow(), s->endRow());
        }
    }
    // All backgrounds are laid before any shape, because shapes darken what is already there.
    for (int i = 0; i < rows_; ++i) {
        if (dirty_[static_cast<size_t>(i)]) fillBackground(i);
    }
    for (const PixelShape* s : shapes) {
        if (s->x0 == s->x1 && s->y0 == s->y1) {
            inkDot(*s);
            continue;
        }
        for (int row = std::max(top_, s->topRow()); row < std::min(end, s->endRow()); ++row) {
            if (dirty_[row - top_]) inkRow(pixels_.data() + static_cast<ptrdiff_t>(row - top_) * width_, row, *s);
        }
    }
}

// Works downwards, so a run of unmarked rows passes the last drawn row along from one to the next.
void Band::copyRepeatedRows() {
    for (int i = 1; i < rows_; ++i) {
        if (dirty_[static_cast<size_t>(i)]) continue;
        uint8_t* line = pixels_.data() + static_cast<ptrdiff_t>(i) * width_;
        std::memcpy(line, line - width_, static_cast<size_t>(width_));
    }
}

GreyImage rasterize(const std::vector<InkShape>& shapes, const PixelMap& map, int width, int height) {
    std::vector<PixelShape> pixelShapes;
    std::vector<const PixelShape*> all;
    for (const InkShape& shape : shapes) pixelShapes.push_back(map(shape));
    // The pointers are taken in a second loop, once pixelShapes has stopped growing; an earlier
    // pointer could be left dangling when the vector moves its elements.
    for (const PixelShape& shape : pixelShapes) all.push_back(&shape);
    Band band(width);
    // One band holds the whole image, and the paper is as wide as the image, so no grey margin
    // appears.
    band.start(0, height, width);
    band.ink(all);
    band.copyRepeatedRows();
    return GreyImage{width, height, std::vector<uint8_t>(band.pixels(), band.pixels() + band.rows() * width)};
}

}  // namespace tav::preview
