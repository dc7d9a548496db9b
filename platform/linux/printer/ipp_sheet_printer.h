#pragma once
// A rendered run on sheets of die-cut labels (US Letter or A4) for an IPP
// printer or a CUPS queue with a driver: the pages are the sheet's paper,
// every label of the run goes on the next die-cut label, laid out on that
// label's size and centred on it, and a new sheet begins when one is full.
// The first sheet begins at the start label (the labels before it are gone
// from a sheet used before). A sheet counts as printed as the printer counts
// its pages, and the labels on it with it; a fault's cause ends with the
// sheets that printed and the labels they hold (die_cut_sheets.h).
#include <memory>
#include <string>

#include "platform/label_page/die_cut_sheets.h"
#include "platform/label_page/label_page_maker.h"
#include "platform/label_page/page_media.h"
#include "platform/linux/printer/ipp_session.h"
#include "platform/linux/printer/printer_link.h"

namespace tav {

struct SheetJob {
    labelpage::LabelSheet sheet;
    labelpage::PageMedia paper;  // the printer's own media of the sheet's paper, with its margins
    labelpage::Resolution resolution;
    std::string format;  // the pages' document format
    int startLabel = 1;  // the first sheet's first label (1 the top left)
};

std::unique_ptr<PrinterLink> openIppSheetPrinter(std::unique_ptr<IppSession> session, const SheetJob& job,
                                                 const labelpage::LabelPageMaker* maker);

}  // namespace tav
