/*
 * Turns a captured stream into the pages a printer with whole dots would print. The whole input is
 * held in memory and cut into labels, each label is drawn and planned on the media, equal
 * neighbours are gathered onto shared pages, and only then are the PNG files written. Because
 * every label is drawn and planned before the first file is opened, a label that does not fit
 * leaves no pages behind.
 */
#include "tools/preview/printer_pages.h"

#include <algorithm>

#include "base/message_text.h"
#include "platform/label_page/label_art.h"
#include "platform/label_page/label_sheet.h"
#include "tools/preview/escp_model.h"
#include "tools/preview/output_file.h"
#include "tools/preview/png_file.h"
#include "tools/preview/png_page.h"
#include "tools/preview/preview_error.h"

namespace tav::preview {

namespace {

constexpr uint8_t labelStart[] = {27, '3', 28};
constexpr int linesOfTextOnlyLabel = 6;

// Goes through the page row by row with one reused buffer, black dots as 0 and the rest as 255.
// The PNG has to be finished before the file that holds it.
void writePng(const labelpage::PageBitmap& page, int dpi, const std::string& name) {
    OutputFile file(name);
    PngFile png(file, page.width(), page.height(), dpi);
    std::vector<uint8_t> grey(static_cast<size_t>(page.width()));
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) grey[static_cast<size_t>(x)] = page.black(x, y) ? 0 : 255;
        png.rows(grey.data(), 1);
    }
    png.finish();
    file.finish();
}

}  // namespace

// The pieces follow each other without gaps and together cover the whole stream; an empty stream
// gives one empty piece. They are views, so the bytes behind stream must outlive them.
std::vector<std::span<const uint8_t>> splitLabels(std::span<const uint8_t> stream) {
    std::vector<size_t> starts;
    bool textOnly = false, lineStartsLabel = false;
    int lines = 0;
    for (size_t i = 0; i < stream.size(); ++i) {
        const std::span<const uint8_t> rest = stream.subspan(i);
        if (std::equal(std::begin(labelStart), std::end(labelStart), rest.begin(),
                       rest.begin() + std::min(rest.size(), std::size(labelStart))) &&
            rest.size() >= std::size(labelStart)) {
            starts.push_back(i);
            // The bytes of a bar-coded label are passed over from here on, until ESC 2 ends its
            // run.
            textOnly = false;
            continue;
        }
        if (rest.size() >= 2 && rest[0] == 27 && rest[1] == '2') {
            // A run without bar codes begins so (a bar-coded run ends so).
            textOnly = lineStartsLabel = true;
            lines = 0;
            // Skips the '2', so that it is not taken for the first byte of a text label.
            ++i;
            continue;
        }
        if (!textOnly) continue;
        // A label starts at the first byte after the line feed that ended the one before, not at
        // the line feed. After ESC 2 at offset 0, a run of 12 lines gives starts at offset 2 and
        // just behind the sixth line feed, and one behind the twelfth only if more bytes follow.
        if (lineStartsLabel) {
            starts.push_back(i);
            lineStartsLabel = false;
        }
        if (stream[i] == 10 && ++lines % linesOfTextOnlyLabel == 0) lineStartsLabel = true;
    }
    // Bytes ahead of the first label become a piece of their own, for instance a leading ESC 2.
    // Such a piece draws nothing and is dropped by the caller.
    if (starts.empty() || starts.front() != 0) starts.insert(starts.begin(), 0);
    std::vector<std::span<const uint8_t>> labels;
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : stream.size();
        labels.push_back(stream.subspan(starts[i], end - starts[i]));
    }
    return labels;
}

void writePrinterPages(InputStream& input, const std::string& media, int dpi, const std::string& output,
                       std::ostream& out) {
    std::vector<uint8_t> stream;
    for (auto piece = input.read(); !piece.empty(); piece = input.read())
        stream.insert(stream.end(), piece.begin(), piece.end());
    const auto size = labelpage::mediaSizeOfName(media);
    if (!size) throw PreviewError("--media " + media + " is no PWG media name");
    const labelpage::PageMedia pageMedia{media, size->width, size->height, 0, 0, 0, 0};
    const labelpage::Resolution resolution{dpi, dpi};

    struct Drawn {
        labelpage::LabelArt art;
        labelpage::SheetPlan plan;
    };
    std::vector<Drawn> labels;
    for (std::span<const uint8_t> label : splitLabels(stream)) {
        labelpage::LabelArt art;
        try {
            art = labelpage::labelArtOfStream(label, resolution);
        } catch (const StreamError& e) {
            throw PreviewError(input.name() + ": " + e.what());
        }
        // Pieces without ink are skipped before planning, so they take up no page and do not count
        // in the label number of the message below.
        if (art.rects.empty()) continue;  // what follows the last label
        const labelpage::PlanResult plan = labelpage::planSheet(art, pageMedia, resolution);
        if (!plan.plan)
            throw PreviewError(input.name() + ": label " + std::to_string(labels.size() + 1) + ": " + plan.cause);
        labels.push_back({std::move(art), *plan.plan});
    }
    if (labels.empty()) throw PreviewError(input.name() + ": the stream holds no label");

    // Sheets hold several labels of one kind; a label unlike the one before starts a page.
    std::vector<std::pair<size_t, int>> pages;  // first label, labels on the page
    // Each label is compared with the first one on the current page. With room for three a page,
    // labels A A A A B give the pages {0, 3}, {3, 1} and {4, 1}: the fourth A finds the page full,
    // and B differs.
    for (size_t i = 0; i < labels.size(); ++i) {
        const bool same = !pages.empty() && labels[i].art.rects == labels[pages.back().first].art.rects;
        if (same && pages.back().second < labels[i].plan.labelsPerPage()) {
            ++pages.back().second;
        } else {
            pages.push_back({i, 1});
        }
    }
    // The number of pages must be known before the first name is made, as it decides whether and
    // how the names are numbered.
    for (size_t p = 0; p < pages.size(); ++p) {
        const Drawn& label = labels[pages[p].first];
        const std::string name = pngPageName(output, p + 1, pages.size());
        writePng(labelpage::drawPage(label.art, label.plan, pages[p].second), dpi, name);
        out << "wrote " << withControlBytesEscaped(name) << '\n';
    }
}

}  // namespace tav::preview
