#pragma once
// A typeface for the text of rendered labels (DejaVu Sans), read through
// FreeType from the font file's bytes, which the caller reads and hands in;
// lines of UTF-8 text set 1-bit at a printer's resolution.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tav::labeltype {

// A line of text in dots, 1 = black; `baseline` dots below its top.
struct TextImage {
    int width = 0;
    int height = 0;
    int baseline = 0;
    std::vector<uint8_t> black;  // width x height, row after row
    bool blackAt(int x, int y) const { return black[static_cast<size_t>(y) * width + x] != 0; }
};

class TypeFace {
public:
    // The face in `fontBytes`, which must outlive it. loaded() tells whether
    // FreeType took them; problem() says why not.
    explicit TypeFace(std::span<const uint8_t> fontBytes);
    ~TypeFace();
    TypeFace(const TypeFace&) = delete;
    TypeFace& operator=(const TypeFace&) = delete;

    bool loaded() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

    // The line set at `points` for `dotsPerInch`: its width is the sum of the
    // advances, its height the face's ascent and descent at that size. A byte
    // that is not UTF-8 is set as U+FFFD.
    TextImage render(std::string_view utf8, double points, int dotsPerInch) const;
    // The width render() would give, without drawing.
    int widthOf(std::string_view utf8, double points, int dotsPerInch) const;
    // The height of a line at that size, and of a capital or a digit.
    int lineHeight(double points, int dotsPerInch) const;
    int digitHeight(double points, int dotsPerInch) const;
    // The baseline's distance below the top of a line at that size.
    int ascent(double points, int dotsPerInch) const;

private:
    struct Library;
    std::unique_ptr<Library> library_;
    std::string problem_;
    void setSize(double points, int dotsPerInch) const;
};

// The code points of UTF-8 text, U+FFFD for every byte that does not begin a
// well-formed sequence.
std::vector<char32_t> codePointsOf(std::string_view utf8);

// The text up to, not including, its `count`-th code point.
std::string_view firstCodePoints(std::string_view utf8, size_t count);

}  // namespace tav::labeltype
