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
// finished the job and has printed every page.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/label_page/label_page_maker.h"
#include "platform/linux/printer/printer_link.h"
#include "platform/printer_destination.h"

namespace tav {

struct RenderRequest {
    PrinterFormat format = PrinterFormat::automatic;
    std::string media;  // empty: the printer's ready, else default media
    // A label printer's dots per inch, for zpl and epl2, which cannot ask it.
    int dotsPerInch = defaultLabelPrinterResolution;
    // Makes the labels' pages (it outlives the run); nothing: a rendered
    // run refuses every label.
    const labelpage::LabelPageMaker* pageMaker = nullptr;
};

std::unique_ptr<PrinterLink> openIppPrinter(const PrinterDestination& destination, const PrinterRun& run,
                                            const RenderRequest& render);

// A CUPS queue: a raw queue, or any queue in escp, gets the raw job of
// openCupsPrinter, byte for byte; a queue with a driver gets rendered pages.
std::unique_ptr<PrinterLink> openCupsQueue(const std::string& queue, const PrinterRun& run,
                                           const RenderRequest& render);

}  // namespace tav
