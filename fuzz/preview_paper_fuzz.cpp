// The preview's reading of a printer stream of any content, and the dot model
// and pages it builds (nothing is rendered).
//
// The stream must either parse or raise StreamError at an offset inside it.
// The paper it leaves must hold the head's promises: runs of at least one
// column with pins 1 to 9 only, in the order of their lines (the head only
// moves down); text runs of one printable character; strips with their
// first column left of their last; every dot right of column 0 and no
// further right than rightmostDotX.  Fed in pieces, the stream must leave
// the same paper.  Pages, on every sheet the command line accepts, must
// follow each other without gaps and hold every drop of ink.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/preview_checks.h"
#include "tools/preview/escp_model.h"
#include "tools/preview/page_layout.h"
#include "tools/preview/page_stream.h"
#include "tools/preview/preview_error.h"

namespace {

using namespace tav::preview;
using tav::fuzz::checkPages;

void checkPaper(const Paper& paper) {
    int64_t lastY = std::numeric_limits<int64_t>::min();
    uint64_t dotCount = 0;
    for (const DotRun& run : paper.runs()) {
        FUZZ_CHECK(run.count >= 1);
        FUZZ_CHECK(run.pins != 0 && run.pins < 0x200);
        FUZZ_CHECK(run.pitch == (run.kind == StrikeKind::graphics ? graphicsColumnUnits : textCellUnits));
        FUZZ_CHECK(run.kind == StrikeKind::graphics ? run.code == 0 : run.count == 1 && run.code >= 32);
        FUZZ_CHECK(run.x >= 0 && run.y >= 0);
        FUZZ_CHECK(run.y >= lastY);
        FUZZ_CHECK(rightmostDotX(run) <= paper.rightmostDotX());
        lastY = run.y;
        if (run.kind == StrikeKind::graphics) {
            dotCount += static_cast<uint64_t>(run.count) * std::popcount(run.pins);
        } else {
            for (int c = 0; c < glyphColumns; ++c) dotCount += std::popcount(glyphColumnPins(run.code, c));
        }
    }
    FUZZ_CHECK(paper.blank() || lastY <= paper.fedTo());
    int64_t stripY = std::numeric_limits<int64_t>::min();
    for (const GraphicsStrip& strip : paper.strips()) {
        FUZZ_CHECK(strip.pins != 0 && strip.pins < 0x200);
        FUZZ_CHECK(strip.firstX <= strip.lastX && strip.firstX >= 0);
        FUZZ_CHECK(strip.y >= stripY);
        stripY = strip.y;
    }
    if (dotCount <= 200000) FUZZ_CHECK(paper.dots().size() == dotCount);
}

// The pages handed out while the stream arrives in pieces, and the pages
// only counted, are the pages of the whole paper.
void checkStreamedPages(const uint8_t* data, size_t size, const SheetSettings& sheet, const Paper& paper) {
    std::vector<PageSpan> streamed;
    PageStream stream(sheet, true, [&](const PageView& page) {
        streamed.push_back(page.span);
        FUZZ_CHECK(page.number == streamed.size());
    });
    PageStream counting(sheet, false, [](const PageView&) {});
    StreamParser parser(stream.paper()), counter(counting.paper());
    for (size_t at = 0; at < size; at += 7) {
        const std::span<const uint8_t> piece(data + at, std::min<size_t>(7, size - at));
        parser.feed(piece);
        stream.advance(parser.headLine());
        counter.feed(piece);
        counting.advance(counter.headLine());
    }
    stream.finish();
    counting.finish();
    const std::vector<PageSpan> whole = paginate(paper, sheet);
    FUZZ_CHECK(streamed.size() == whole.size() && counting.pagesOut() == whole.size());
    for (size_t i = 0; i < whole.size() && i < streamed.size(); ++i) {
        FUZZ_CHECK(streamed[i].originY == whole[i].originY && streamed[i].inkFrom == whole[i].inkFrom &&
                   streamed[i].inkTo == whole[i].inkTo);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Paper paper;
    try {
        paper = parseStream(std::span<const uint8_t>(data, size));
    } catch (const StreamError& e) {
        FUZZ_CHECK(e.offset() < size);
        return 0;
    }
    checkPaper(paper);
    Paper pieces;
    StreamParser parser(pieces);
    for (size_t at = 0; at < size; at += 7)
        parser.feed(std::span<const uint8_t>(data + at, std::min<size_t>(7, size - at)));
    parser.finish();
    FUZZ_CHECK(pieces.runs() == paper.runs() && pieces.strips() == paper.strips() && pieces.fedTo() == paper.fedTo());
    checkPages(paper, SheetSettings{});
    checkStreamedPages(data, size, SheetSettings{}, paper);
    SheetSettings shortest;  // the least the command line accepts
    shortest.pageLength = 1;
    shortest.topMargin = 0.49;
    shortest.dotDiameter = 0.1;
    checkPages(paper, shortest);
    checkStreamedPages(data, size, shortest, paper);
    SheetSettings noMargin;
    noMargin.pageLength = 1;
    noMargin.topMargin = 0;
    noMargin.dotDiameter = 0.001;
    checkPages(paper, noMargin);
    return 0;
}
