// Fuzz entry point: any byte string must parse or raise StreamError, and a
// parsed paper must paginate and yield its symbol blocks without fault.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/preview/page_layout.h"
#include "tools/preview/page_render.h"
#include "tools/preview/preview_error.h"
#include "tools/preview/stream_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tav::preview;
    Paper paper;
    try {
        paper = parseStream(std::span<const std::uint8_t>(data, size));
    } catch (const StreamError&) {
        return 0;
    }
    SheetSettings sheet;
    sheet.pageLength = 2;  // many pages from short inputs
    const std::vector<PageSpan> pages = paginate(paper, sheet);
    const Canvas canvas = canvasFor(paper, sheet);
    for (std::size_t i = 1; i < pages.size(); ++i) {
        if (pages[i].inkFrom != pages[i - 1].inkTo) __builtin_trap();
    }
    // A coarse raster of every page exercises the dot drawing.
    for (const PageSpan& page : pages) {
        rasterizeRegion(paper, sheet, page, Region{0, 0, canvas.width, canvas.height}, 10);
    }
    return 0;
}
