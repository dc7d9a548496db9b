#include "platform/linux/printer/ipp_page_link.h"

#include <utility>

#include "base/program_error.h"

namespace tav {

IppPageLink::IppPageLink(std::unique_ptr<IppSession> session, const labelpage::LabelPageMaker* maker,
                         labelpage::PageMedia media, labelpage::Resolution resolution)
    : session_(std::move(session)), made_(maker, std::move(media), resolution) {
    session_->watchPages([this](int pages) {
        if (session_->run().labelsPrinted) session_->run().labelsPrinted(labelsOnPages(pages));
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
    if (delivered_) return labelEnds_.empty() ? 0 : labelEnds_.back();
    const long labels = labelsOnPages(session_->pagesPrinted());
    return labels > 0 ? labelEnds_[labels - 1] : 0;
}

const labelpage::MadeLabel& IppPageLink::madeOrRefused(const PrinterLabel& label) {
    const labelpage::MadeLabel& made = made_.made(label);
    if (!made.label) session_->fail(err::deviceIoError, pos::printerMedia, made.refusal);
    return made;
}

void IppPageLink::pageSent() {
    ++pages_;
    pageLabels_.push_back(static_cast<long>(labelEnds_.size()));
}

long IppPageLink::labelsOnPages(int pages) const {
    if (pages <= 0) return 0;
    return static_cast<size_t>(pages) <= pageLabels_.size() ? pageLabels_[pages - 1]
                                                            : static_cast<long>(labelEnds_.size());
}

}  // namespace tav
