// The preview's reading of a printer stream of any content, the dot model
// and pages it builds, and the drawing of those pages.
//
// The stream must either parse or raise StreamError at an offset inside it,
// the same offset however it is split.  The paper it leaves must hold the
// head's promises: runs of at least one column with pins 1 to 9 only, in the
// order of their lines (the head only moves down); text runs of one printable
// character; strips with their first column left of their last; every dot
// right of column 0 and no further right than rightmostDotX.  Fed in pieces,
// the stream must leave the same paper.  Pages, on every sheet the command
// line accepts, must follow each other without gaps and hold every drop of
// ink; those handed out while the stream arrives in pieces of 1, 2, 3, ...
// bytes (every command split somewhere) are the pages of the whole paper,
// and each is drawn, coarsely, without fault and with no more shapes than
// the bound on the ink a page holds counted for it.  Cut into labels (as
// --media reads them back), the pieces follow each other over the whole
// stream; each is a label with a code (and a bar-code size 1 to 5 where it
// has bars), or prints nothing, or says why it is no label.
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
#include "tools/preview/captured_labels.h"
#include "tools/preview/escp_model.h"
#include "tools/preview/page_layout.h"
#include "tools/preview/page_stream.h"
#include "tools/preview/png_page.h"
#include "tools/preview/preview_error.h"
#include "tools/preview/raster.h"

namespace {

using namespace tav::preview;
using tav::fuzz::checkPages;

void checkPaper(const Paper& paper) {
    int64_t lastY = std::numeric_limits<int64_t>::min();
    uint64_t dotCount = 0;
    const int64_t rightmost = paper.rightmostDotX();
    for (const DotRun& run : paper.runs()) {
        FUZZ_CHECK(run.count >= 1);
        FUZZ_CHECK(run.pins != 0 && run.pins < 0x200);
        FUZZ_CHECK(run.pitch == (run.kind == StrikeKind::graphics ? graphicsColumnUnits : textCellUnits));
        FUZZ_CHECK(run.kind == StrikeKind::graphics ? run.code == 0 : run.count == 1 && run.code >= 32);
        FUZZ_CHECK(run.x >= 0 && run.y >= 0);
        FUZZ_CHECK(run.y >= lastY);
        FUZZ_CHECK(rightmostDotX(run) <= rightmost);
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

// Where the stream is split for the pieces it arrives in.
using Split = size_t (*)(size_t pieceNumber);
size_t sevens(size_t) { return 7; }
size_t growing(size_t pieceNumber) { return pieceNumber + 1; }

template <class PieceFn>
void inPieces(const uint8_t* data, size_t size, Split split, PieceFn&& piece) {
    for (size_t at = 0, n = 0; at < size; ++n) {
        const size_t length = std::min(split(n), size - at);
        piece(std::span<const uint8_t>(data + at, length));
        at += length;
    }
}

// The pages handed out while the stream arrives in pieces of 1, 2, 3, ...
// bytes, and in pieces of seven, are the pages of the whole paper; each is
// drawn, with no more shapes than the bound on held ink counts for its runs.
// Ink past that bound ends the stream only where the whole paper holds that
// much.
void checkStreamedPages(const uint8_t* data, size_t size, const SheetSettings& sheet, const Paper& paper) {
    const double diameter = sheet.dotDiameter * unitsPerInch;
    std::vector<PageSpan> streamed;
    PageStream growingPieces(sheet, [&](const PageView& page) {
        streamed.push_back(page.span);
        FUZZ_CHECK(page.number == streamed.size());
        size_t most = 0;
        for (const DotRun& run : page.paper.runs()) {
            if (page.shows(run, sheet.radiusUnits())) most += mostInkShapes(run, diameter);
        }
        const std::vector<InkShape> shapes = pageInkShapes(page, sheet);
        FUZZ_CHECK(shapes.size() <= most);
        // A coarse raster of every page exercises the shapes and the drawing.
        const PixelMap map{10.0 / unitsPerInch, 0, -page.span.originY, 0.07};
        rasterize(shapes, map, 90, 25);
    });
    PageStream sevenPieces(sheet, [](const PageView&) {});
    try {
        for (const auto& [pages, split] : {std::pair<PageStream*, Split>{&growingPieces, growing},
                                           std::pair<PageStream*, Split>{&sevenPieces, sevens}}) {
            PageStream& stream = *pages;
            StreamParser parser(stream.paper());
            inPieces(data, size, split, [&](std::span<const uint8_t> piece) {
                parser.feed(piece);
                stream.advance(parser.headLine());
            });
            stream.finish();
        }
    } catch (const InkLimitError&) {
        size_t total = paper.strips().size();
        for (const DotRun& run : paper.runs()) total += mostInkShapes(run, diameter);
        FUZZ_CHECK(total > mostInkHeld || paper.strips().size() >= mostSymbolsSideBySide);
        return;
    }
    const std::vector<PageSpan> whole = paginate(paper, sheet);
    FUZZ_CHECK(streamed.size() == whole.size() && sevenPieces.pagesOut() == whole.size());
    for (size_t i = 0; i < whole.size() && i < streamed.size(); ++i) {
        FUZZ_CHECK(streamed[i].originY == whole[i].originY && streamed[i].inkFrom == whole[i].inkFrom &&
                   streamed[i].inkTo == whole[i].inkTo);
    }
}

// The offset of the StreamError the stream raises fed in pieces, or -1.
int64_t errorInPieces(const uint8_t* data, size_t size, Split split, Paper& paper) {
    StreamParser parser(paper);
    try {
        inPieces(data, size, split, [&](std::span<const uint8_t> piece) { parser.feed(piece); });
        parser.finish();
    } catch (const StreamError& e) {
        return static_cast<int64_t>(e.offset());
    }
    return -1;
}

void checkCapturedLabels(std::span<const uint8_t> stream) {
    tav::Code39Table table;
    table.loadCode39Table();
    uint64_t next = 0;
    for (const LabelBytes& piece : splitLabels(stream)) {
        FUZZ_CHECK(piece.offset == next && piece.bytes.data() == stream.data() + piece.offset);
        next += piece.bytes.size();
        const RecoveredLabel label = recoverLabel(piece.bytes, table);
        FUZZ_CHECK(label.blank + label.label.has_value() + !label.problem.empty() == 1);
        if (label.label) {
            FUZZ_CHECK(!label.label->code.empty());
            FUZZ_CHECK(!label.label->barCodes || (label.label->size >= 1 && label.label->size <= 5));
        }
    }
    FUZZ_CHECK(next == stream.size());
    // Fed in pieces, the stream is cut in the same places.
    const std::vector<LabelBytes> whole = splitLabels(stream);
    for (Split split : {sevens, growing}) {
        std::vector<uint64_t> cuts;
        LabelCutter cutter([&](const LabelBytes& piece) { cuts.push_back(piece.offset); });
        inPieces(stream.data(), stream.size(), split, [&](std::span<const uint8_t> piece) { cutter.feed(piece); });
        cutter.finish();
        FUZZ_CHECK(cuts.size() == whole.size());
        for (size_t i = 0; i < cuts.size() && i < whole.size(); ++i) FUZZ_CHECK(cuts[i] == whole[i].offset);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Paper paper;
    int64_t error = -1;
    try {
        paper = parseStream(std::span<const uint8_t>(data, size));
    } catch (const StreamError& e) {
        FUZZ_CHECK(e.offset() < size);
        error = static_cast<int64_t>(e.offset());
    }
    for (Split split : {sevens, growing}) {
        Paper pieces;
        FUZZ_CHECK(errorInPieces(data, size, split, pieces) == error);
        if (error < 0) {
            FUZZ_CHECK(pieces.runs() == paper.runs() && pieces.strips() == paper.strips() &&
                       pieces.fedTo() == paper.fedTo());
        }
    }
    checkCapturedLabels(std::span<const uint8_t>(data, size));
    if (error >= 0) return 0;
    checkPaper(paper);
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
