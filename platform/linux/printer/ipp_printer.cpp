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
#include "platform/escp/stream_error.h"
#include "platform/label_page/label_art.h"
#include "platform/label_page/label_sheet.h"
#include "platform/label_page/pwg_raster.h"
#include "platform/linux/printer/cups_printer.h"
#include "platform/linux/printer/ipp_session.h"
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

// The label drawn from its bytes and placed on the media; a label that
// cannot be drawn or does not fit is refused (printerMedia).
labelpage::LabelArt plannedLabel(const IppSession& session, std::span<const uint8_t> label, const PageMedia& media,
                                 labelpage::Resolution resolution, labelpage::SheetPlan& plan) {
    std::optional<labelpage::LabelArt> art;
    try {
        art = labelpage::labelArtOfStream(label, resolution);
    } catch (const escp::StreamError& e) {
        session.fail(err::deviceIoError, pos::printerMedia, std::string("the label cannot be drawn: ") + e.what());
    }
    const labelpage::PlanResult result = labelpage::planSheet(*art, media, resolution);
    if (!result.plan) session.fail(err::deviceIoError, pos::printerMedia, result.cause);
    plan = *result.plan;
    return std::move(*art);
}

// One page a label (or a sheet of them), drawn from the label's bytes.
class IppRenderedPrinter : public PrinterLink {
public:
    IppRenderedPrinter(std::unique_ptr<IppSession> session, PageMedia media, labelpage::Resolution resolution,
                       std::string format)
        : session_(std::move(session)), media_(std::move(media)), resolution_(resolution), format_(std::move(format)) {
        session_->watchPages([this](int pages) {
            if (session_->run().labelsPrinted) session_->run().labelsPrinted(labelsOnPages(pages));
        });
    }

    void write(std::span<const uint8_t> first, std::span<const uint8_t> second) override {
        label_.insert(label_.end(), first.begin(), first.end());
        label_.insert(label_.end(), second.begin(), second.end());
    }

    void labelEnds(uint64_t end) override {
        labelEnds_.push_back(end);
        if (!art_ || label_ != drawn_) drawLabel();
        label_.clear();
        if (!started_) {
            session_->startJob(format_, media_.name);
            session_->write(labelpage::pwgSyncWord());
            started_ = true;
        }
        if (++onPage_ == plan_.labelsPerPage()) sendPage();
    }

    std::vector<std::string> checkLabels(const std::vector<PrinterLabel>& labels) override {
        labelpage::SheetPlan plan;
        for (const PrinterLabel& label : labels) plannedLabel(*session_, label.bytes, media_, resolution_, plan);
        return {};
    }

    void finish() override {
        // What follows the last label (the spacing command) prints nothing.
        label_.clear();
        if (onPage_ > 0) sendPage();
        if (started_) session_->finishJob(pages_);
        delivered_ = true;
    }

    // The labels on the pages the printer reports printed; all of them once
    // it has finished the job.
    uint64_t bytesTaken() override {
        if (delivered_) return labelEnds_.empty() ? 0 : labelEnds_.back();
        const long labels = labelsOnPages(session_->pagesPrinted());
        return labels > 0 ? labelEnds_[labels - 1] : 0;
    }

private:
    void drawLabel() {
        art_ = plannedLabel(*session_, label_, media_, resolution_, plan_);
        drawn_ = label_;
        fullPage_.clear();
    }

    void sendPage() {
        // A full page of the same label is the same bytes every time.
        const bool full = onPage_ == plan_.labelsPerPage();
        if (!full || fullPage_.empty()) {
            std::vector<uint8_t> bytes;
            labelpage::appendPwgPage(bytes, labelpage::drawPage(*art_, plan_, onPage_), {resolution_, media_.name, 0});
            if (!full) {
                session_->write(bytes);
                pageSent();
                return;
            }
            fullPage_ = std::move(bytes);
        }
        session_->write(fullPage_);
        pageSent();
    }

    // The labels on the first `pages` pages sent.
    long labelsOnPages(int pages) const {
        if (pages <= 0) return 0;
        return static_cast<size_t>(pages) <= pageLabels_.size() ? pageLabels_[pages - 1]
                                                                : static_cast<long>(labelEnds_.size());
    }

    void pageSent() {
        ++pages_;
        pageLabels_.push_back(static_cast<long>(labelEnds_.size()));
        onPage_ = 0;
    }

    std::unique_ptr<IppSession> session_;
    PageMedia media_;
    labelpage::Resolution resolution_;
    std::string format_;
    std::vector<uint8_t> label_, drawn_, fullPage_;
    std::optional<labelpage::LabelArt> art_;
    labelpage::SheetPlan plan_;
    int onPage_ = 0;
    int pages_ = 0;
    bool started_ = false;
    bool delivered_ = false;
    std::vector<uint64_t> labelEnds_;  // where each label of the run ends
    std::vector<long> pageLabels_;     // the labels on the pages up to each page
};

// What a rendered run sends: the page format, the media and the resolution.
struct RenderedChoice {
    std::string format;
    PageMedia media;
    labelpage::Resolution resolution;
};

// The pages the printer gets, or nothing when it takes ESC/P (`raw`: a raw
// CUPS queue, which holds jobs on its own while it is stopped).
std::optional<RenderedChoice> renderedChoice(const IppSession& session, const RenderRequest& render,
                                             const PrinterCapabilities& printer, bool& raw) {
    const PrinterFormat format = chosenFormat(printer, render.format);
    raw = format == PrinterFormat::escp && printer.rawQueue;
    if (raw) return std::nullopt;
    if (const auto why = stateCause(printer)) session.fail(err::deviceIoError, pos::printerState, *why);
    if (format == PrinterFormat::escp) return std::nullopt;
    const auto pageFormat = renderedFormat(printer);
    if (!pageFormat || *pageFormat != pwgRasterFormat) {
        session.fail(err::deviceIoError, pos::printerSetting,
                     "the printer takes no 1-bit PWG raster pages (TAVOMIRE_PRINTER_FORMAT=escp sends raw bytes)");
    }
    const MediaChoice media = chosenMedia(printer, render.media);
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
    return std::make_unique<IppRenderedPrinter>(std::move(session), choice->media, choice->resolution, choice->format);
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

}  // namespace tav
