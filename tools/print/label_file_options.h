#pragma once
// Whether tavomire-print's options ask for rendered label pages in a file
// (label_files.h) rather than for a printer, and the request they make: the
// settings that go together checked, one line naming what is missing. The
// symbology they ask for goes to a printer as well.
#include <string>

#include "platform/printer_label/printer_label.h"
#include "tools/print/label_files.h"
#include "tools/print/print_options.h"

namespace tav::print {

struct LabelFileChoice {
    bool wanted = false;
    std::string problem;  // not empty: refused with it (exit status 2)
    LabelFileRequest request;
    // What the labels ask for, in a file or on a printer (--symbology, else
    // TAVOMIRE_SYMBOLOGY, else auto); a printer that takes ESC/P bytes
    // draws it in 9-pin graphics.
    LabelSymbology symbology = LabelSymbology::automatic;
};

// `media`: --media, else TAVOMIRE_MEDIA (empty: neither); `symbologySetting`
// TAVOMIRE_SYMBOLOGY's value (nullptr or empty: not set).
LabelFileChoice labelFileChoice(const PrintOptions& options, const std::string& media, const char* symbologySetting);

}  // namespace tav::print
