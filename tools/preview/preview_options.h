#pragma once
// The command line of tavomire-preview.
#include <string>
#include <vector>

#include "platform/printer_label/printer_label.h"
#include "tools/preview/page_layout.h"
#include "tools/preview/preview_error.h"

namespace tav::preview {

enum class OutputFormat { png, pdf, none };

struct PreviewOptions {
    bool help = false;
    bool check = false;
    std::string input;   // "-" reads standard input
    std::string output;  // empty only with --check
    OutputFormat format = OutputFormat::none;
    double dpi = 300;
    std::string media;     // not empty: the pages a rendered printer gets, on this PWG media
    int resolution = 203;  // --media: the printer's dots per inch
    LabelSymbology symbology = LabelSymbology::automatic;  // --media: what the labels ask for
    SheetSettings sheet;
};

class UsageError : public PreviewError {
public:
    using PreviewError::PreviewError;
};

// Raises UsageError for anything it cannot accept.  `args` excludes argv[0].
PreviewOptions parseOptions(const std::vector<std::string>& args);

const char* helpText();

}  // namespace tav::preview
