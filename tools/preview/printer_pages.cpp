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

// Far more than the largest label the program prints (50 characters at size
// 5: some 20 KB); a piece longer is no label, and is not kept.
constexpr size_t mostLabelBytes = size_t{1} << 20;

// Pages to write: `times` pages, each with `labels` copies of one label.
struct LabelPages {
    const labelpage::MadeLabel* label;
    int labels;
    size_t times;
};

// The labels of the stream placed on pages as a rendered printer places
// them: a page holds copies of one label; another label starts a page.
class PagePlacer {
public:
    void place(const labelpage::MadeLabel& label) {
        if (&label != filling_) {
            endPage();
            filling_ = &label;
        }
        if (++onPage_ == label.plan.labelsPerPage()) endPage();
    }

    const std::vector<LabelPages>& finish() {
        endPage();
        return pages_;
    }

private:
    void endPage() {
        if (onPage_ == 0) return;
        if (!pages_.empty() && pages_.back().label == filling_ && pages_.back().labels == onPage_) {
            ++pages_.back().times;
        } else {
            pages_.push_back({filling_, onPage_, 1});
        }
        onPage_ = 0;
    }

    std::vector<LabelPages> pages_;
    const labelpage::MadeLabel* filling_ = nullptr;  // the label of the page being filled
    int onPage_ = 0;
};

}  // namespace

void writePrinterPages(InputStream& input, const PrinterPagesRequest& request, const std::string& output,
                       std::ostream& out, std::ostream& err) {
    const auto size = labelpage::mediaSizeOfName(request.media);
    if (!size) throw InputError("--media " + request.media + " is no PWG media name");
    const labelpage::PageMedia media{request.media, size->width, size->height, 0, 0, 0, 0};
    FontBytes font = readLabelFont();
    if (!font.problem.empty()) throw PreviewError("cannot read the labels' typeface: " + font.problem);
    const labelpages::LaidOutPageMaker maker(std::move(font.bytes), font.problem);
    labelpage::MadeLabelPages made(&maker, media, {request.dotsPerInch, request.dotsPerInch});
    Code39Table table;
    table.loadCode39Table();

    // Every label is made (each distinct one once) and placed before anything
    // is written; a run's labels are the same bytes, recovered once.
    PagePlacer placer;
    size_t labels = 0;
    std::vector<uint8_t> before;  // the last label's bytes
    const labelpage::MadeLabel* madeBefore = nullptr;
    std::vector<const labelpage::MadeLabel*> noted;  // the labels whose notes were said
    auto labelNamed = [&](uint64_t offset) {
        return input.name() + ": label " + std::to_string(labels + 1) + " (from byte " + std::to_string(offset);
    };
    LabelCutter cutter([&](const LabelBytes& piece) {
        if (!madeBefore || !std::equal(piece.bytes.begin(), piece.bytes.end(), before.begin(), before.end())) {
            const RecoveredLabel recovered = recoverLabel(piece.bytes, table);
            if (recovered.blank) return;
            const std::string name = labelNamed(piece.offset);
            if (!recovered.label) throw InputError(name + ") cannot be recovered: " + recovered.problem);
            PrinterLabel asked = *recovered.label;
            asked.symbology = request.symbology;
            madeBefore = &made.made(asked);
            if (!madeBefore->label)
                throw InputError(name + ", code " + quotedForMessage(cp437::toUtf8(asked.code), 60) +
                                 "): " + madeBefore->refusal);
            if (std::find(noted.begin(), noted.end(), madeBefore) == noted.end()) {
                noted.push_back(madeBefore);
                for (const std::string& note : madeBefore->notes)
                    err << "tavomire-preview: warning: " << withControlBytesEscaped(name + "): " + note) << '\n';
            }
            before.assign(piece.bytes.begin(), piece.bytes.end());
        }
        ++labels;
        placer.place(*madeBefore);
    });
    // The stream is followed as without --media: one the printer could not
    // follow is refused at the byte it could not.
    Paper paper;
    StreamParser parser(paper);
    try {
        for (auto piece = input.read(); !piece.empty(); piece = input.read()) {
            parser.feed(piece);
            paper.dropFront(paper.runs().size(), paper.strips().size());
            cutter.feed(piece);
            if (cutter.held() > mostLabelBytes)
                throw InputError(labelNamed(cutter.heldFrom()) + ") cannot be recovered: it is longer than any label");
        }
        parser.finish();
    } catch (const StreamError& e) {
        throw InputError(input.name() + ": " + e.what());
    }
    cutter.finish();
    const std::vector<LabelPages>& pages = placer.finish();
    if (pages.empty()) throw InputError(input.name() + ": the stream holds no label");

    size_t pageCount = 0;
    for (const LabelPages& run : pages) pageCount += run.times;
    size_t number = 0;
    for (const LabelPages& run : pages) {
        const std::string png =
            pngOfPage(labelpage::drawLabelsPage(*run.label->label, run.label->plan, run.labels), request.dotsPerInch);
        for (size_t copy = 0; copy < run.times; ++copy) {
            const std::string name = pngPageName(output, ++number, pageCount);
            OutputFile file(name);
            file.write(png);
            file.finish();
            out << "wrote " << withControlBytesEscaped(name) << '\n';
        }
    }
}

}  // namespace tav::preview
