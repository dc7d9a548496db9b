// The preview's reading of a printer stream of any content, and the dot model
// and pages it builds (nothing is rendered).
//
// The stream must either parse or raise StreamError at an offset inside it.
// The paper it leaves must hold the head's promises: runs of at least one
// column with pins 1 to 9 only, in the order of their lines (the head only
// moves down); strips with their first column left of their last; every dot
// right of column 0 and no further right than rightmostDotX. Pages, on every
// sheet the command line accepts, must follow each other without gaps and
// hold every drop of ink.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/preview_checks.h"
#include "tools/preview/page_layout.h"
#include "tools/preview/paper.h"
#include "tools/preview/preview_error.h"
#include "tools/preview/stream_parser.h"

namespace {

using namespace tav::preview;
using tav::fuzz::checkPages;

void checkPaper(const Paper& paper) {
    std::int64_t lastY = std::numeric_limits<std::int64_t>::min();
    std::uint64_t dotCount = 0;
    for (const DotRun& run : paper.runs()) {
        FUZZ_CHECK(run.count >= 1);
        FUZZ_CHECK(run.pins != 0 && run.pins < 0x200);
        FUZZ_CHECK(run.pitch == (run.kind == StrikeKind::graphics ? kGraphicsColumnUnits : kTextDotUnits));
        FUZZ_CHECK(run.x >= 0 && run.y >= 0);
        FUZZ_CHECK(run.y >= lastY);
        FUZZ_CHECK(run.x + (run.count - 1) * static_cast<std::int64_t>(run.pitch) <= paper.rightmostDotX());
        lastY = run.y;
        dotCount += static_cast<std::uint64_t>(run.count) * std::popcount(run.pins);
    }
    FUZZ_CHECK(paper.blank() || lastY <= paper.fedTo());
    std::int64_t stripY = std::numeric_limits<std::int64_t>::min();
    for (const GraphicsStrip& strip : paper.strips()) {
        FUZZ_CHECK(strip.pins != 0 && strip.pins < 0x200);
        FUZZ_CHECK(strip.firstX <= strip.lastX && strip.firstX >= 0);
        FUZZ_CHECK(strip.y >= stripY);
        stripY = strip.y;
    }
    if (dotCount <= 200000) FUZZ_CHECK(paper.dots().size() == dotCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Paper paper;
    try {
        paper = parseStream(std::span<const std::uint8_t>(data, size));
    } catch (const StreamError& e) {
        FUZZ_CHECK(e.offset() < size);
        return 0;
    }
    checkPaper(paper);
    checkPages(paper, SheetSettings{});
    SheetSettings shortest;  // the least the command line accepts
    shortest.pageLength = 1;
    shortest.topMargin = 0.49;
    shortest.dotDiameter = 0.1;
    checkPages(paper, shortest);
    SheetSettings noMargin;
    noMargin.pageLength = 1;
    noMargin.topMargin = 0;
    noMargin.dotDiameter = 0.001;
    checkPages(paper, noMargin);
    return 0;
}
