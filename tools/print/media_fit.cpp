#include "tools/print/media_fit.h"

#include "platform/escp/stream_error.h"
#include "platform/label_page/label_art.h"
#include "platform/label_page/label_sheet.h"
#include "platform/label_page/page_media.h"
#include "subsystems/barcode/label_run.h"

namespace tav::print {

namespace {

// Any resolution gives the same fit within a dot; a label printer's.
constexpr labelpage::Resolution resolution{203, 203};

}  // namespace

std::string firstMisfit(const std::vector<LabelLine>& runs, bool barCodes, const Code39Table& table,
                        const std::string& media, long startAt) {
    const auto size = labelpage::mediaSizeOfName(media);
    if (!size) return {};
    labelpage::PageMedia page;
    page.name = media;
    page.width = size->width;
    page.height = size->height;
    long first = 1;
    for (const LabelLine& line : runs) {
        const long last = first + line.count - 1;
        first = last + 1;
        if (last < startAt) continue;
        const PlannedRun planned = planLabelRun(line.code, line.text, line.count, line.size, !barCodes, table);
        if (planned.illegalCharacter) continue;  // refused on its own
        const LabelRunBytes bytes = labelRunBytes(planned.run);
        std::vector<uint8_t> label(bytes.leading.begin(), bytes.leading.end());
        label.insert(label.end(), bytes.label.begin(), bytes.label.end());
        std::string cause;
        try {
            const labelpage::PlanResult result =
                labelpage::planSheet(labelpage::labelArtOfStream(label, resolution), page, resolution);
            if (result.plan) continue;
            cause = result.cause;
        } catch (const escp::StreamError& e) {
            cause = std::string("the label cannot be drawn: ") + e.what();
        }
        return (line.line ? "line " + std::to_string(line.line) + ": " : std::string()) + cause;
    }
    return {};
}

}  // namespace tav::print
