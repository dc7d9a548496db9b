/*
 * Turns the printer's page count into labels and bytes of the run. pageSent notes how many labels
 * had been taken by then, and labelsOnPages looks that up for both the progress callback and
 * bytesTaken. A derived link must therefore add a label's end to labelEndsAt before it reports the
 * page holding it.
 */
#include "platform/linux/printer/ipp_page_link.h"

#include <utility>

#include "base/program_error.h"

namespace tav {

IppPageLink::IppPageLink(std::unique_ptr<IppSession> session, const labelpage::LabelPageMaker* maker,
                         labelpage::PageMedia media, labelpage::Resolution resolution)
    : ippSession(std::move(session)), madePages(maker, std::move(media), resolution) {
    ippSession->watchPages([this](int pages) {
        if (ippSession->run().labelsPrinted) ippSession->run().labelsPrinted(labelsOnPages(pages));
    });
}

std::vector<std::string> IppPageLink::checkLabels(const std::vector<PrinterLabel>& labels) {
    std::vector<std::string> notes;
    for (const PrinterLabel& label : labels) {
        const labelpage::MadeLabel& made = madeOrRefused(label);
        notes.insert(notes.end(), made.notes.begin(), made.notes.end());
    }
    return notes;
}

uint64_t IppPageLink::bytesTaken() {
    if (jobDelivered) return labelEndsAt.empty() ? 0 : labelEndsAt.back();
    const long labels = labelsOnPages(ippSession->pagesPrinted());
    // With ends 100, 200 and 300 and two labels printed, this gives 200.
    return labels > 0 ? labelEndsAt[labels - 1] : 0;
}

const labelpage::MadeLabel& IppPageLink::madeOrRefused(const PrinterLabel& label) {
    const labelpage::MadeLabel& made = madePages.made(label);
    if (!made.label) ippSession->fail(err::deviceIoError, pos::printerMedia, made.refusal);
    return made;
}

void IppPageLink::pageSent() {
    ++pagesSent;
    // A running total: pages of 3, 3 and 1 labels store 3, 6 and 7.
    pageLabels_.push_back(static_cast<long>(labelEndsAt.size()));
}

long IppPageLink::labelsOnPages(int pages) const {
    if (pages <= 0) return 0;
    // A count above the pages sent gives every label taken so far, which keeps the index in range.
    return static_cast<size_t>(pages) <= pageLabels_.size() ? pageLabels_[pages - 1]
                                                            : static_cast<long>(labelEndsAt.size());
}

}  // namespace tav
