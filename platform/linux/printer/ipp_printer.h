#pragma once
// Printers that take jobs over IPP and say what they take: IPP Everywhere
// printers and printer applications (ipp://, ipps://), and CUPS queues. Each
// run asks the printer for its formats, resolution, media and state first.
// A run in ESC/P sends the label bytes as they come, as one raw job; a
// rendered run sends one page a label (copies of one label tile sheet
// media), made from the label itself by the page maker (laid out for the
// media at the printer's resolution and read back,
// platform/label_page/made_label_pages.h), as one job with one copy, every
// distinct label made before anything is sent: a label that cannot be laid
// out is refused with the layout's words. The run ends when the printer has
// finished the job and has printed every page. With a sheet of die-cut
// labels the pages are the sheet's paper, asked of the printer as its
// media, and every label of the run goes on the next die-cut label
// (ipp_sheet_printer.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/label_page/die_cut_sheets.h"
#include "platform/label_page/label_page_maker.h"
#include "platform/linux/printer/printer_link.h"
#include "platform/printer_destination.h"

namespace tav {

struct RenderRequest {
    PrinterFormat format = PrinterFormat::automatic;
    std::string media;  // empty: the printer's ready, else default media
    // A label printer's dots per inch, for zpl and epl2; where it is not
    // given (dotsPerInchGiven below) a ZPL printer that answers says its own.
    int dotsPerInch = defaultLabelPrinterResolution;
    // Sheets of die-cut labels instead of a media; the first run's first
    // sheet begins at `startLabel` (1 to the sheet's labels).
    std::optional<labelpage::LabelSheet> sheet;
    int startLabel = 1;
    // Makes the labels' pages (it outlives the run); nothing: a rendered
    // run refuses every label.
    const labelpage::LabelPageMaker* pageMaker = nullptr;
    bool dotsPerInchGiven = false;  // by a setting, which wins over the printer's word
};

std::unique_ptr<PrinterLink> openIppPrinter(const PrinterDestination& destination, const PrinterRun& run,
                                            const RenderRequest& render);

// A CUPS queue: a raw queue, or any queue in escp, gets the raw job of
// openCupsPrinter, byte for byte; a queue with a driver gets rendered pages.
std::unique_ptr<PrinterLink> openCupsQueue(const std::string& queue, const PrinterRun& run,
                                           const RenderRequest& render);

// Before the screen is taken: why the printer cannot take the sheet of
// `render` (it takes ESC/P bytes, or lists no media of the sheet's paper),
// in words; nothing when it can, or when it cannot be asked now (the run's
// printer check tells why then).
std::optional<std::string> sheetMediaRefusal(const PrinterDestination& destination, const PrinterRun& run,
                                             const RenderRequest& render);

}  // namespace tav
