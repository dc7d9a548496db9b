#pragma once
// Whether tavomire-print's options ask for rendered label pages in a file
// (label_files.h) rather than for a printer, and the request they make: the
// settings that go together checked, one line naming what is missing. The
// symbology they ask for goes to a printer as well.
#include <optional>
#include <string>

#include "platform/label_page/die_cut_sheets.h"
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
    // The sheet of die-cut labels, in a file or on a printer that takes
    // pages (request.sheet, request.startLabel), as the user named it
    // ("--sheet avery-5160", "TAVOMIRE_SHEET=avery-5160"); empty: none.
    std::string sheetNamed;
};

// The sheet the label program's settings name (TAVOMIRE_SHEET,
// TAVOMIRE_START_LABEL), which --sheet, --start-label and --media override.
struct SheetSetting {
    std::optional<labelpage::LabelSheet> sheet;
    int startLabel = 1;
};

// `media`: --media, else TAVOMIRE_MEDIA (empty: neither); `symbologySetting`
// TAVOMIRE_SYMBOLOGY's value (nullptr or empty: not set).
LabelFileChoice labelFileChoice(const PrintOptions& options, const std::string& media, const char* symbologySetting,
                                const SheetSetting& sheetSetting = {});

}  // namespace tav::print
