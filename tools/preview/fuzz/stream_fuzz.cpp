// Fuzz entry point: any byte string, fed in pieces of any size, must parse
// or raise StreamError, and a parsed stream must go through the page
// pipeline, its pages drawn and its symbols looked for, without fault.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/preview/escp_model.h"
#include "tools/preview/page_stream.h"
#include "tools/preview/png_page.h"
#include "tools/preview/preview_error.h"
#include "tools/preview/raster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tav::preview;
    SheetSettings sheet;
    sheet.pageLength = 2;  // many pages from short inputs
    double lastInkTo = -everything;
    PageStream pages(sheet, true, [&](const PageView& page) {
        if (page.span.inkFrom != lastInkTo) __builtin_trap();
        lastInkTo = page.span.inkTo;
        // A coarse raster of every page exercises the shapes and the drawing.
        const PixelMap map{10.0 / unitsPerInch, 0, -page.span.originY, 0.07};
        rasterize(pageInkShapes(page, sheet), map, 90, 25);
    });
    StreamParser parser(pages.paper());
    try {
        // Pieces of 1, 2, 3, ... bytes: every command is split somewhere.
        for (size_t at = 0, piece = 1; at < size; at += piece, ++piece) {
            parser.feed(std::span<const uint8_t>(data + at, std::min(piece, size - at)));
            pages.advance(parser.headLine());
        }
        parser.finish();
    } catch (const StreamError& e) {
        if (e.offset() >= size) __builtin_trap();
        return 0;
    }
    pages.finish();
    if (lastInkTo != everything) __builtin_trap();
    return 0;
}
