/*
 * Tries the labels of a list against one media without a printer. Runs are planned and numbered as
 * a print job does it, one label of each is given to the page maker, and the search ends at the
 * first refusal, so later misfits go unreported.
 */
#include "tools/print/media_fit.h"

#include "platform/label_page/made_label_pages.h"
#include "platform/label_page/page_media.h"
#include "subsystems/barcode/label_run.h"
#include "subsystems/nine_pin_symbols/symbol_run.h"

namespace tav::print {

namespace {

// Any resolution gives the same fit within a dot; a label printer's.
constexpr labelpage::Resolution resolution{203, 203};

}  // namespace

std::optional<labelpage::PageMedia> mediaOfName(const std::string& name) {
    const auto size = labelpage::mediaSizeOfName(name);
    if (!size) return std::nullopt;
    labelpage::PageMedia page;
    page.name = name;
    page.width = size->width;
    page.height = size->height;
    return page;
}

std::string firstMisfit(const std::vector<LabelLine>& runs, bool barCodes, const Code39Table& table,
                        const labelpage::PageMedia& page, long startAt, const labelpage::LabelPageMaker& maker,
                        LabelSymbology symbology) {
    labelpage::MadeLabelPages pages(&maker, page, resolution);
    long first = 1;
    for (const LabelLine& line : runs) {
        // Runs of 3 and 2 labels cover 1 to 3 and 4 to 5; with startAt 4 the first run is passed
        // over.
        const long last = first + line.count - 1;
        first = last + 1;
        if (last < startAt) continue;
        const PlannedRun planned =
            ninepin::planSymbologyRun(line.code, line.text, line.count, line.size, !barCodes, symbology, table);
        if (planned.refused()) continue;  // refused on its own
        // One label stands for its run, whose labels share code, text and size.
        const labelpage::MadeLabel& made =
            pages.made(printerLabel(planned.run, labelRunBytes(planned.run), symbology, true, false));
        if (made.label) continue;
        return (line.line ? "line " + std::to_string(line.line) + ": " : std::string()) + made.refusal;
    }
    return {};
}

}  // namespace tav::print
