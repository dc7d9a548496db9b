#include "platform/linux/printer/ipp_sheet_printer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/program_error.h"
#include "platform/label_page/made_label_pages.h"
#include "platform/label_page/pwg_raster.h"

namespace tav {

namespace {

class IppSheetPrinter : public PrinterLink {
public:
    IppSheetPrinter(std::unique_ptr<IppSession> session, const SheetJob& job, const labelpage::LabelPageMaker* maker)
        : session_(std::move(session)),
          job_(job),
          made_(maker, labelpage::dieCutLabelMedia(job.sheet, job.paper), job.resolution),
          place_(job.startLabel - 1) {
        session_->watchPages([this](int pages) {
            if (session_->run().labelsPrinted) session_->run().labelsPrinted(labelsOnPages(pages));
        });
    }

    // The labels come whole (takeLabel): their 9-pin bytes print nothing here.
    void write(std::span<const uint8_t>, std::span<const uint8_t>) override {}
    void labelEnds(uint64_t end) override { labelEnds_.push_back(end); }
    bool takesLabels() const override { return true; }

    void takeLabel(const PrinterLabel& label, uint64_t end) override {
        const labelpage::MadeLabel& made = madeOrRefused(label);
        withSheetsTold([&] {
            if (!started_) {
                session_->startJob(job_.format, job_.paper.name);
                session_->write(labelpage::pwgSyncWord());
                started_ = true;
            }
            onSheet_.emplace_back(&made, place_);
            labelEnds_.push_back(end);
            if (++place_ == job_.sheet.labelsPerSheet()) sendSheet();
        });
    }

    std::vector<std::string> checkLabels(const std::vector<PrinterLabel>& labels) override {
        std::vector<std::string> notes;
        for (const PrinterLabel& label : labels) {
            const labelpage::MadeLabel& made = madeOrRefused(label);
            notes.insert(notes.end(), made.notes.begin(), made.notes.end());
        }
        return notes;
    }

    void finish() override {
        withSheetsTold([&] {
            if (!onSheet_.empty()) sendSheet();
            if (started_) session_->finishJob(sheets_);
        });
        delivered_ = true;
    }

    // The labels on the sheets the printer reports printed; all of them once
    // it has finished the job.
    uint64_t bytesTaken() override {
        if (delivered_) return labelEnds_.empty() ? 0 : labelEnds_.back();
        const long labels = labelsOnPages(session_->pagesPrinted());
        return labels > 0 ? labelEnds_[labels - 1] : 0;
    }

private:
    const labelpage::MadeLabel& madeOrRefused(const PrinterLabel& label) {
        const labelpage::MadeLabel& made = made_.made(label);
        if (!made.label) session_->fail(err::deviceIoError, pos::printerMedia, made.refusal);
        return made;
    }

    // A fault once the job has begun says which sheets printed.
    template <typename Step>
    void withSheetsTold(Step step) {
        try {
            step();
        } catch (const ProgramError& failure) {
            if (!started_) throw;
            const int printed = std::min(session_->pagesPrinted(), sheets_);
            ProgramError told(
                failure.errorNumber, failure.codePosition,
                std::string(failure.what()) + labelpage::sheetsPrintedWords(printed, labelsOnPages(printed)));
            throw told;
        }
    }

    // The sheet of the labels placed since the last, each centred on its
    // die-cut label.
    void sendSheet() {
        const labelpage::Resolution at = job_.resolution;
        labelpage::PageBitmap page(labelpage::dotsOf(job_.paper.width, at.x),
                                   labelpage::dotsOf(job_.paper.height, at.y));
        for (const auto& [made, place] : onSheet_) {
            const labelpage::DotRect cut = labelpage::labelPlace(job_.sheet, place, at);
            const labelpage::PageBitmap& label = *made->label;
            copyLabelPage(page, label, cut.x0 + (cut.x1 - cut.x0 - label.width()) / 2,
                          cut.y0 + (cut.y1 - cut.y0 - label.height()) / 2);
        }
        std::vector<uint8_t> bytes;
        labelpage::appendPwgPage(bytes, page, {at, job_.paper.name, 0});
        session_->write(bytes);
        ++sheets_;
        sheetLabels_.push_back(static_cast<long>(labelEnds_.size()));
        onSheet_.clear();
        place_ = 0;
    }

    // The labels on the first `pages` sheets sent.
    long labelsOnPages(int pages) const {
        if (pages <= 0) return 0;
        return static_cast<size_t>(pages) <= sheetLabels_.size() ? sheetLabels_[pages - 1]
                                                                 : static_cast<long>(labelEnds_.size());
    }

    std::unique_ptr<IppSession> session_;
    SheetJob job_;
    labelpage::MadeLabelPages made_;
    std::vector<std::pair<const labelpage::MadeLabel*, int>> onSheet_;  // the sheet being filled: label, place
    int place_;                                                         // the next label's place on it
    int sheets_ = 0;
    bool started_ = false;
    bool delivered_ = false;
    std::vector<uint64_t> labelEnds_;  // where each label of the run ends
    std::vector<long> sheetLabels_;    // the labels on the sheets up to each sheet
};

}  // namespace

std::unique_ptr<PrinterLink> openIppSheetPrinter(std::unique_ptr<IppSession> session, const SheetJob& job,
                                                 const labelpage::LabelPageMaker* maker) {
    return std::make_unique<IppSheetPrinter>(std::move(session), job, maker);
}

}  // namespace tav
