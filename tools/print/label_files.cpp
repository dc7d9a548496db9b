/*
 * Turns runs of labels into PNG, PDF or PWG raster pages in three stages. Every distinct label is
 * first rendered once, and a single refusal ends the work with nothing written. Then the copies
 * are dealt out to pages, as indexes into the rendered labels and places on the paper. Last, the
 * page bitmaps are built one at a time as the chosen format is written, so a long run does not
 * hold them all in memory.
 */
#include "tools/print/label_files.h"

#include <map>
#include <stdexcept>
#include <tuple>

#include "platform/label_page/made_label_pages.h"
#include "platform/label_page/pwg_raster.h"
#include "platform/linux/label_font_file.h"
#include "subsystems/label_pages/label_page_maker.h"
#include "subsystems/label_pages/label_render.h"
#include "tools/cli/tool_messages.h"
#include "tools/preview/output_file.h"
#include "tools/preview/page_bitmap_png.h"
#include "tools/preview/png_page.h"
#include "tools/preview/preview_error.h"
#include "tools/print/label_file_pages.h"

namespace tav::print {

namespace {

constexpr int exitWritten = 0, exitFailed = 1, exitRefused = 2;
constexpr double pointsPerInch = 72;

// A page to write: the label pages on it, each with its place (a whole
// page of label stock has one, at 0, 0).
struct FilePage {
    std::vector<std::pair<size_t, labelpage::DotRect>> labels;  // the label made, its place
};

std::string where(const LabelFileRequest& request, const LabelLine& run) {
    if (run.line == 0) return "";
    return (request.listName.empty() ? "" : request.listName + ": ") + "line " + std::to_string(run.line) + ": ";
}

}  // namespace

std::optional<LabelFileFormat> labelFileFormat(std::string_view name) {
    if (name == "png") return LabelFileFormat::png;
    if (name == "pdf") return LabelFileFormat::pdf;
    if (name == "raster") return LabelFileFormat::raster;
    return std::nullopt;
}

int writeLabelFiles(const LabelFileRequest& request, const std::vector<LabelLine>& runs) {
    using cli::say;
    const int dpi = request.dotsPerInch;
    labelpage::PageMedia paper;
    labellayout::LabelStock stock;
    if (request.sheet) {
        paper = labelpage::sheetPaper(*request.sheet);
        // The first die-cut label's size in dots serves as the stock for all labels of the sheet;
        // only their places differ.
        const labelpage::DotRect first = labelpage::labelPlace(*request.sheet, 0, {dpi, dpi});
        stock = {first.x1 - first.x0, first.y1 - first.y0, dpi, 0, 0, 0, 0};
    } else {
        const auto size = labelpage::mediaSizeOfName(request.media);
        paper.name = request.media;
        paper.width = size ? size->width : 0;
        paper.height = size ? size->height : 0;
        stock = labellayout::stockOfMedia(paper, {dpi, dpi});
    }

    const FontBytes font = readLabelFont();
    if (!font.problem.empty()) {
        say("cannot read the labels' typeface: " + font.problem + "; nothing written");
        return exitFailed;
    }
    const labeltype::TypeFace face(font.bytes);
    if (!face.loaded()) {
        say("cannot use the labels' typeface: " + face.problem() + "; nothing written");
        return exitFailed;
    }

    // Every distinct label made and read back once, before anything is
    // written; `labelOf` is each run's.
    std::vector<labelpages::RenderedLabel> rendered;
    std::vector<size_t> labelOf;
    // The key leaves out the count, as copies do not change the drawing, and the symbology choice,
    // which is the same for the whole request.
    std::map<std::tuple<std::string, std::string, int>, size_t> made;
    bool refused = false;
    for (const LabelLine& run : runs) {
        // The index offered is the one the next label will get, so it is right only if the label
        // is added straight away when new. Runs A, B, A give labelOf 0, 1, 0 and two rendered
        // labels.
        const auto [first, isNew] = made.try_emplace({run.code, run.text, run.size}, rendered.size());
        labelOf.push_back(first->second);
        if (isNew) {
            // Laid out as a printer that takes pages lays the label out.
            const PrinterLabel asked{run.code, run.text, run.size, true, request.choice, {}};
            rendered.push_back(labelpages::renderLabel(labelpages::layoutRequestOf(asked), stock, face));
        }
        const labelpages::RenderedLabel& label = rendered[labelOf.back()];
        // The loop goes on after a refusal, so that one invocation tells the problems of all runs.
        if (!label.page) {
            say(where(request, run) + label.refusal);
            refused = true;
        }
        for (const std::string& note : label.layout.notes) say(where(request, run) + note);
    }
    if (refused) {
        say("nothing written");
        return exitRefused;
    }

    // The pages: the labels from --start-at, on sheets from --start-label.
    std::vector<FilePage> pages;
    const int places = request.sheet ? request.sheet->labelsPerSheet() : 1;
    // Places count from 0 and start labels from 1. Label stock has one place, so nextPlace stays 0
    // there and each label opens a page.
    int nextPlace = request.sheet ? request.startLabel - 1 : 0;
    long label = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        for (int copy = 0; copy < runs[r].count; ++copy) {
            // The count goes on across runs: with startAt 4 and runs of 2 and 5 copies, the first
            // run and one copy of the second are skipped. Skipped labels use up no place.
            if (++label < request.startAt) continue;
            // The test for no pages is needed when the first sheet starts past its first label.
            // With 30 places and start label 29, two labels go on the first sheet, then the place
            // wraps to 0 and a new sheet opens.
            if (nextPlace == 0 || pages.empty()) pages.emplace_back();
            const labelpage::DotRect at =
                request.sheet ? labelpage::labelPlace(*request.sheet, nextPlace, {dpi, dpi}) : labelpage::DotRect{};
            pages.back().labels.emplace_back(labelOf[r], at);
            nextPlace = (nextPlace + 1) % places;
        }
    }

    const int paperWidth = labelpage::dotsOf(paper.width, dpi), paperHeight = labelpage::dotsOf(paper.height, dpi);
    auto pageBitmap = [&](const FilePage& page) {
        // The page is there to dereference, because a label without one has ended the function
        // above.
        if (!request.sheet) return *rendered[page.labels.front().first].page;
        labelpage::PageBitmap sheet(paperWidth, paperHeight);
        for (const auto& [label, at] : page.labels)
            labelpage::copyLabelPage(sheet, *rendered[label].page, at.x0, at.y0);
        return sheet;
    };
    // Paper sizes are in hundredths of a millimetre: 10160 x 72 / 2540 is 288 points, or 4 inches.
    const double widthPoints = paper.width * pointsPerInch / labelpage::hundredthsMmPerInch;
    const double heightPoints = paper.height * pointsPerInch / labelpage::hundredthsMmPerInch;

    try {
        if (request.format == LabelFileFormat::png) {
            for (size_t p = 0; p < pages.size(); ++p) {
                preview::OutputFile file(preview::pngPageName(request.path, p + 1, pages.size()));
                file.write(preview::pngOfPage(pageBitmap(pages[p]), dpi));
                file.finish();
            }
        } else if (request.format == LabelFileFormat::pdf) {
            preview::OutputFile file(request.path);
            pdf::PdfObjects pdf([&file](std::string_view bytes) { file.write(bytes); });
            // 0 means not written yet, which works because PDF reserves object number 0. A label
            // with 500 copies is stored as one image shown by 500 pages.
            std::vector<size_t> images(rendered.size(), 0);  // label stock: one image a label
            for (const FilePage& page : pages) {
                size_t image = 0;
                if (request.sheet) {
                    image = pdfImageOfPage(pdf, pageBitmap(page));
                } else {
                    size_t& ofRun = images[page.labels.front().first];
                    if (ofRun == 0) ofRun = pdfImageOfPage(pdf, pageBitmap(page));
                    image = ofRun;
                }
                pdfPageOfImage(pdf, image, widthPoints, heightPoints);
            }
            // This must come before the file's own finish, as the PDF still writes its closing
            // parts through the file.
            pdf.finish("tavomire-print");
            file.finish();
        } else {
            preview::OutputFile file(request.path);
            // The sync word shares the buffer with the first page; the buffer is cleared after
            // each page, so the word is written once, at the start.
            std::vector<uint8_t> bytes = labelpage::pwgSyncWord();
            const labelpage::PwgPageInfo info{{dpi, dpi}, paper.name, static_cast<uint32_t>(pages.size())};
            for (const FilePage& page : pages) {
                labelpage::appendPwgPage(bytes, pageBitmap(page), info);
                file.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
                bytes.clear();
            }
            file.finish();
        }
    } catch (const preview::PreviewError& e) {
        say(e.what());
        return exitFailed;
    }
    return exitWritten;
}

}  // namespace tav::print
