#pragma once
// The pages a rendered printer gets for the labels of a captured stream
// (tavomire-preview --media NAME): each label recovered as what was asked
// for (captured_labels.h) and laid out for the media from that by the
// rendered printers' own page maker (subsystems/label_pages/label_page_maker.h),
// placed as an IPP printer gets them: on label stock a page a label, on sheet
// media (letter, A4) copies of one label tiled on a sheet, another label
// starting a sheet of its own. The pages are 1-bit PNG files, the same
// bytes tavomire-print --format png writes for a label on label stock.
#include <ostream>
#include <string>

#include "platform/printer_label/printer_label.h"
#include "tools/preview/input_stream.h"

namespace tav::preview {

struct PrinterPagesRequest {
    std::string media;  // a PWG media name
    int dotsPerInch = 203;
    LabelSymbology symbology = LabelSymbology::automatic;
};

// Writes the pages to `output` (numbered as the preview numbers PNG pages)
// and names each on `out`; what the layout notes of a label goes to `err`.
// Every label is recovered and laid out before a file is written: a label
// that cannot be recovered, or is refused by the layout, raises InputError
// naming it; a typeface that cannot be read, or output that cannot be
// written, PreviewError.
void writePrinterPages(InputStream& input, const PrinterPagesRequest& request, const std::string& output,
                       std::ostream& out, std::ostream& err);

}  // namespace tav::preview
