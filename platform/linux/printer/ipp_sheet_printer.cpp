/*
 * Places labels on a sheet one after another and writes each sheet to an IPP session as one PWG
 * raster page. takeLabel starts the job at the first label and collects made labels in onSheet_;
 * once the places run out, sendSheet draws them, writes the page and begins an empty sheet. finish
 * sends a partly filled last sheet and closes the job.
 */
#include "platform/linux/printer/ipp_sheet_printer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/program_error.h"
#include "platform/label_page/made_label_pages.h"
#include "platform/label_page/pwg_raster.h"
#include "platform/linux/printer/ipp_page_link.h"

namespace tav {

namespace {

class IppSheetPrinter : public IppPageLink {
public:
    // The start label counts from 1 and place_ from 0: start label 3 gives place_ 2, which leaves
    // the first two die-cut labels blank.
    IppSheetPrinter(std::unique_ptr<IppSession> session, const SheetJob& job, const labelpage::LabelPageMaker* maker)
        : IppPageLink(std::move(session), maker, labelpage::dieCutLabelMedia(job.sheet, job.paper), job.resolution),
          job_(job),
          place_(job.startLabel - 1) {}

    void takeLabel(const PrinterLabel& label, uint64_t end) override {
        // Looked up before the job starts and outside withSheetsTold, so a fault here starts no
        // job and takes no place.
        const labelpage::MadeLabel& made = madeOrRefused(label);
        withSheetsTold([&] {
            if (!jobStarted) {
                ippSession->startJob(job_.format, job_.paper.name);
                ippSession->write(labelpage::pwgSyncWord());
                jobStarted = true;
            }
            // The address is kept until sendSheet draws the label, so the made label must stay
            // where it is until then.
            onSheet_.emplace_back(&made, place_);
            labelEndsAt.push_back(end);
            if (++place_ == job_.sheet.labelsPerSheet()) sendSheet();
        });
    }

    void finish() override {
        withSheetsTold([&] {
            if (!onSheet_.empty()) sendSheet();
            if (jobStarted) ippSession->finishJob(pagesSent);
        });
        jobDelivered = true;
    }

private:
    // A fault once the job has begun says which sheets printed.
    template <typename Step>
    void withSheetsTold(Step step) {
        try {
            step();
        } catch (const ProgramError& failure) {
            if (!jobStarted) throw;
            // Capped at the sheets sent: a printer that counts 3 pages after 2 were written gives
            // 2.
            const int printed = std::min(ippSession->pagesPrinted(), pagesSent);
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
            // A cut from dot 100 to 500 and a label 380 dots wide give 100 + (400 - 380) / 2 =
            // 110.
            copyLabelPage(page, label, cut.x0 + (cut.x1 - cut.x0 - label.width()) / 2,
                          cut.y0 + (cut.y1 - cut.y0 - label.height()) / 2);
        }
        std::vector<uint8_t> bytes;
        labelpage::appendPwgPage(bytes, page, {at, job_.paper.name, 0});
        ippSession->write(bytes);
        // Counted after the write, so a sheet whose write throws is not among those sent.
        pageSent();
        onSheet_.clear();
        place_ = 0;
    }

    SheetJob job_;
    std::vector<std::pair<const labelpage::MadeLabel*, int>> onSheet_;  // the sheet being filled: label, place
    int place_;                                                         // the next label's place on it
};

}  // namespace

std::unique_ptr<PrinterLink> openIppSheetPrinter(std::unique_ptr<IppSession> session, const SheetJob& job,
                                                 const labelpage::LabelPageMaker* maker) {
    return std::make_unique<IppSheetPrinter>(std::move(session), job, maker);
}

}  // namespace tav
