#include "tools/preview/printer_pages.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/message_text.h"
#include "platform/cp437.h"
#include "platform/label_page/made_label_pages.h"
#include "platform/linux/label_font_file.h"
#include "subsystems/label_pages/label_page_maker.h"
#include "tools/preview/captured_labels.h"
#include "tools/preview/escp_model.h"
#include "tools/preview/output_file.h"
#include "tools/preview/page_bitmap_png.h"
#include "tools/preview/png_page.h"
#include "tools/preview/preview_error.h"

namespace tav::preview {

namespace {

// The whole stream; one the printer could not follow raises InputError, as
// without --media. Only the parser's place is kept, not the paper.
std::vector<uint8_t> readStream(InputStream& input) {
    std::vector<uint8_t> stream;
    Paper paper;
    StreamParser parser(paper);
    try {
        for (auto piece = input.read(); !piece.empty(); piece = input.read()) {
            parser.feed(piece);
            paper.dropFront(paper.runs().size(), paper.strips().size());
            stream.insert(stream.end(), piece.begin(), piece.end());
        }
        parser.finish();
    } catch (const StreamError& e) {
        throw InputError(input.name() + ": " + e.what());
    }
    return stream;
}

// A page to write: copies of one label.
struct LabelsPage {
    const labelpage::MadeLabel* label;
    int labels;
};

}  // namespace

void writePrinterPages(InputStream& input, const PrinterPagesRequest& request, const std::string& output,
                       std::ostream& out, std::ostream& err) {
    const std::vector<uint8_t> stream = readStream(input);
    const auto size = labelpage::mediaSizeOfName(request.media);
    if (!size) throw InputError("--media " + request.media + " is no PWG media name");
    const labelpage::PageMedia media{request.media, size->width, size->height, 0, 0, 0, 0};

    FontBytes font = readLabelFont();
    if (!font.problem.empty()) throw PreviewError("cannot read the labels' typeface: " + font.problem);
    const labelpages::LaidOutPageMaker maker(std::move(font.bytes), font.problem);
    labelpage::MadeLabelPages made(&maker, media, {request.dotsPerInch, request.dotsPerInch});

    Code39Table table;
    table.loadCode39Table();
    // Every label made (each distinct one once) before anything is written,
    // and placed as a rendered printer places them.
    std::vector<LabelsPage> pages;
    const labelpage::MadeLabel* filling = nullptr;  // the label of the page being filled
    int onPage = 0;
    size_t number = 0;
    std::span<const uint8_t> before;                 // the bytes of the label before, whose label `filling` is
    std::vector<const labelpage::MadeLabel*> noted;  // the labels whose notes were said
    for (const LabelBytes& piece : splitLabels(stream)) {
        const labelpage::MadeLabel* label = filling;
        if (!filling || !std::equal(piece.bytes.begin(), piece.bytes.end(), before.begin(), before.end())) {
            const RecoveredLabel recovered = recoverLabel(piece.bytes, table);
            if (recovered.blank) continue;
            const std::string name =
                input.name() + ": label " + std::to_string(number + 1) + " (from byte " + std::to_string(piece.offset);
            if (!recovered.label) throw InputError(name + ") cannot be recovered: " + recovered.problem);
            PrinterLabel asked = *recovered.label;
            asked.symbology = request.symbology;
            label = &made.made(asked);
            if (!label->label)
                throw InputError(name + ", code " + quotedForMessage(cp437::toUtf8(asked.code), 60) +
                                 "): " + label->refusal);
            if (std::find(noted.begin(), noted.end(), label) == noted.end()) {
                noted.push_back(label);
                for (const std::string& note : label->notes)
                    err << "tavomire-preview: warning: " << withControlBytesEscaped(name + "): " + note) << '\n';
            }
        }
        ++number;
        before = piece.bytes;
        if (label != filling) {
            if (onPage > 0) pages.push_back({filling, onPage});
            filling = label;
            onPage = 0;
        }
        if (++onPage == label->plan.labelsPerPage()) {
            pages.push_back({label, onPage});
            onPage = 0;
        }
    }
    if (onPage > 0) pages.push_back({filling, onPage});
    if (pages.empty()) throw InputError(input.name() + ": the stream holds no label");

    for (size_t p = 0; p < pages.size(); ++p) {
        const std::string name = pngPageName(output, p + 1, pages.size());
        OutputFile file(name);
        const labelpage::MadeLabel& label = *pages[p].label;
        file.write(
            pngOfPage(labelpage::drawLabelsPage(*label.label, label.plan, pages[p].labels), request.dotsPerInch));
        file.finish();
        out << "wrote " << withControlBytesEscaped(name) << '\n';
    }
}

}  // namespace tav::preview
