// IPP printers and CUPS queues that say what they take (ipp_printer.h), on
// the run's IPP session (ipp_session.h).
#include "platform/linux/printer/ipp_printer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/program_error.h"
#include "platform/cp437.h"
#include "platform/label_page/made_label_pages.h"
#include "platform/label_page/pwg_raster.h"
#include "platform/linux/printer/cups_printer.h"
#include "platform/linux/printer/ipp_page_link.h"
#include "platform/linux/printer/ipp_session.h"
#include "platform/linux/printer/ipp_sheet_printer.h"
#include "platform/linux/printer/printer_capabilities.h"

namespace tav {

namespace {

using labelpage::PageMedia;

// ESC/P as it comes, in one raw job.
class IppRawPrinter : public PrinterLink {
public:
    explicit IppRawPrinter(std::unique_ptr<IppSession> session) : session_(std::move(session)) {
        session_->startJob(rawFormat, {});
    }
    void write(std::span<const uint8_t> first, std::span<const uint8_t> second) override {
        session_->write(first);
        session_->write(second);
        written_ += first.size() + second.size();
    }
    void labelEnds(uint64_t) override {}
    void finish() override {
        session_->finishJob(0);
        delivered_ = true;
    }
    // The labels count once the printer has finished the job.
    uint64_t bytesTaken() override { return delivered_ ? written_ : 0; }

private:
    std::unique_ptr<IppSession> session_;
    uint64_t written_ = 0;
    bool delivered_ = false;
};

// One page a label, or a sheet of copies of one label, made from the label
// itself: a page holds one label's copies, so a label of another run starts
// a page of its own.
class IppRenderedPrinter : public IppPageLink {
public:
    IppRenderedPrinter(std::unique_ptr<IppSession> session, PageMedia media, labelpage::Resolution resolution,
                       std::string format, const labelpage::LabelPageMaker* maker)
        : IppPageLink(std::move(session), maker, std::move(media), resolution), format_(std::move(format)) {}

    void takeLabel(const PrinterLabel& label, uint64_t end) override {
        const labelpage::MadeLabel& made = madeOrRefused(label);
        if (&made != onPageOf_) {
            if (onPage_ > 0) sendPage();
            onPageOf_ = &made;
            fullPage_.clear();
        }
        labelEndsAt.push_back(end);
        if (!jobStarted) {
            ippSession->startJob(format_, madePages.media().name);
            ippSession->write(labelpage::pwgSyncWord());
            jobStarted = true;
        }
        if (++onPage_ == made.plan.labelsPerPage()) sendPage();
    }

    void finish() override {
        if (onPage_ > 0) sendPage();
        if (jobStarted) ippSession->finishJob(pagesSent);
        jobDelivered = true;
    }

private:
    void sendPage() {
        // A full page of the same label is the same bytes every time.
        const labelpage::MadeLabel& made = *onPageOf_;
        const bool full = onPage_ == made.plan.labelsPerPage();
        const labelpage::PwgPageInfo header{madePages.resolution(), madePages.media().name, 0};
        if (!full || fullPage_.empty()) {
            std::vector<uint8_t> bytes;
            labelpage::appendPwgPage(bytes, labelpage::drawLabelsPage(*made.label, made.plan, onPage_), header);
            if (!full) {
                ippSession->write(bytes);
                pageSent();
                onPage_ = 0;
                return;
            }
            fullPage_ = std::move(bytes);
        }
        ippSession->write(fullPage_);
        pageSent();
        onPage_ = 0;
    }

    std::string format_;
    std::vector<uint8_t> fullPage_;
    const labelpage::MadeLabel* onPageOf_ = nullptr;  // the label of the page being filled
    int onPage_ = 0;
};

// What a rendered run sends: the page format, the media and the resolution.
struct RenderedChoice {
    std::string format;
    PageMedia media;
    labelpage::Resolution resolution;
};

// Why sheets of labels do not go to the printer: it takes ESC/P bytes.
std::string sheetOnNinePinWords(const labelpage::LabelSheet& sheet) {
    return "the printer takes ESC/P bytes, and sheets of labels (" + std::string(sheet.name) +
           ") are printed as pages (TAVOMIRE_PRINTER_FORMAT=auto or raster, to a queue with a driver)";
}

// The media of the sheet's paper among the printer's, by name or size.
MediaChoice sheetMedia(const PrinterCapabilities& printer, const labelpage::LabelSheet& sheet) {
    MediaChoice media = chosenMedia(printer, std::string(sheet.paperName));
    if (!media.media) {
        media.cause = "the printer lists no media " + std::string(sheet.paperName) + ", the paper of " +
                      std::string(sheet.name) + " sheets (lpoptions or the printer's own list names what it takes)";
    }
    return media;
}

// The pages the printer gets, or nothing when it takes ESC/P (`raw`: a raw
// CUPS queue, which holds jobs on its own while it is stopped).
std::optional<RenderedChoice> renderedChoice(const IppSession& session, const RenderRequest& render,
                                             const PrinterCapabilities& printer, bool& raw) {
    const PrinterFormat format = chosenFormat(printer, render.format);
    if (format == PrinterFormat::escp && render.sheet)
        session.fail(err::deviceIoError, pos::printerMedia, sheetOnNinePinWords(*render.sheet));
    raw = format == PrinterFormat::escp && printer.rawQueue;
    if (raw) return std::nullopt;
    if (const auto why = stateCause(printer)) session.fail(err::deviceIoError, pos::printerState, *why);
    if (format == PrinterFormat::escp) return std::nullopt;
    const auto pageFormat = renderedFormat(printer);
    if (!pageFormat || *pageFormat != pwgRasterFormat) {
        session.fail(err::deviceIoError, pos::printerSetting,
                     "the printer takes no 1-bit PWG raster pages (TAVOMIRE_PRINTER_FORMAT=escp sends raw bytes)");
    }
    const MediaChoice media = render.sheet ? sheetMedia(printer, *render.sheet) : chosenMedia(printer, render.media);
    if (!media.media) session.fail(err::deviceIoError, pos::printerMedia, media.cause);
    const auto resolution = chosenResolution(printer);
    if (!resolution) session.fail(err::deviceIoError, pos::printerSetting, "the printer names no resolution");
    if (const auto why = renderingRefusal(*media.media, *resolution))
        session.fail(err::deviceIoError, pos::printerSetting, *why);
    return RenderedChoice{*pageFormat, *media.media, *resolution};
}

// The link for the printer, or nothing for a raw CUPS queue.
std::unique_ptr<PrinterLink> openWithCapabilities(std::unique_ptr<IppSession>& session, const RenderRequest& render,
                                                  const PrinterCapabilities& printer) {
    bool raw = false;
    const auto choice = renderedChoice(*session, render, printer, raw);
    if (raw) return nullptr;
    if (!choice) return std::make_unique<IppRawPrinter>(std::move(session));
    if (render.sheet) {
        const SheetJob job{*render.sheet, choice->media, choice->resolution, choice->format, render.startLabel};
        return openIppSheetPrinter(std::move(session), job, render.pageMaker);
    }
    return std::make_unique<IppRenderedPrinter>(std::move(session), choice->media, choice->resolution, choice->format,
                                                render.pageMaker);
}

}  // namespace

std::unique_ptr<PrinterLink> openIppPrinter(const PrinterDestination& destination, const PrinterRun& run,
                                            const RenderRequest& render) {
    auto session = std::make_unique<IppSession>(printerTarget(destination), run);
    const PrinterCapabilities printer = session->capabilities();
    return openWithCapabilities(session, render, printer);
}

std::unique_ptr<PrinterLink> openCupsQueue(const std::string& queue, const PrinterRun& run,
                                           const RenderRequest& render) {
    auto session = std::make_unique<IppSession>(queueTarget(loadCupsLibrary(run.name), queue), run);
    if (render.format == PrinterFormat::escp) return openCupsRawJob(std::move(session));
    const PrinterCapabilities printer = session->capabilities();
    if (auto link = openWithCapabilities(session, render, printer)) return link;
    return openCupsRawJob(std::move(session));
}

std::optional<std::string> sheetMediaRefusal(const PrinterDestination& destination, const PrinterRun& run,
                                             const RenderRequest& render) {
    if (!render.sheet) return std::nullopt;
    const bool cups = destination.kind == PrinterDestination::Kind::cups;
    if (!cups && destination.kind != PrinterDestination::Kind::ipp) return std::nullopt;
    try {
        IppSession session(
            cups ? queueTarget(loadCupsLibrary(run.name), destination.queue) : printerTarget(destination), run);
        const PrinterCapabilities printer = session.capabilities();
        if (chosenFormat(printer, render.format) == PrinterFormat::escp) return sheetOnNinePinWords(*render.sheet);
        const MediaChoice media = sheetMedia(printer, *render.sheet);
        if (!media.media) return media.cause;
    } catch (const ProgramError&) {
        // A printer that cannot be asked now is the run's printer check.
    }
    return std::nullopt;
}

}  // namespace tav
