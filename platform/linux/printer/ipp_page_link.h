#pragma once
// What the IPP links that send pages share (one label's copies a page in
// ipp_printer.cpp, sheets of die-cut labels in ipp_sheet_printer.cpp): the
// labels come whole, each made and read back once for the media; they count
// as the pages that hold them print, all of them once the job is finished.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/label_page/made_label_pages.h"
#include "platform/linux/printer/ipp_session.h"
#include "platform/linux/printer/printer_link.h"

namespace tav {

class IppPageLink : public PrinterLink {
public:
    IppPageLink(std::unique_ptr<IppSession> session, const labelpage::LabelPageMaker* maker, labelpage::PageMedia media,
                labelpage::Resolution resolution);

    // The labels come whole (takeLabel): their 9-pin bytes, and what
    // follows the last label (the spacing command), print nothing here.
    void write(std::span<const uint8_t>, std::span<const uint8_t>) override {}
    void labelEnds(uint64_t end) override { labelEndsAt.push_back(end); }
    bool takesLabels() const override { return true; }
    std::vector<std::string> checkLabels(const std::vector<PrinterLabel>& labels) override;
    // The labels on the pages the printer reports printed; all of them once
    // it has finished the job.
    uint64_t bytesTaken() override;

protected:
    // The label's page, made and read back the first time; a label that
    // cannot be laid out for the media is refused in the layout's words.
    const labelpage::MadeLabel& madeOrRefused(const PrinterLabel& label);
    // A page holding every label taken so far has gone to the printer.
    void pageSent();
    // The labels on the first `pages` pages sent.
    long labelsOnPages(int pages) const;

    std::unique_ptr<IppSession> ippSession;
    labelpage::MadeLabelPages madePages;
    int pagesSent = 0;
    bool jobStarted = false;
    bool jobDelivered = false;
    std::vector<uint64_t> labelEndsAt;  // where each label of the run ends

private:
    std::vector<long> pageLabels_;  // the labels on the pages up to each page
};

}  // namespace tav
