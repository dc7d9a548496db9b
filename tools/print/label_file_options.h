#pragma once
// Whether tavomire-print's options ask for rendered label pages in a file
// (label_files.h) rather than for a printer, and the request they make: the
// settings that go together checked, one line naming what is missing.
#include <string>

#include "tools/print/label_files.h"
#include "tools/print/print_options.h"

namespace tav::print {

struct LabelFileChoice {
    bool wanted = false;
    std::string problem;  // not empty: refused with it (exit status 2)
    LabelFileRequest request;
};

// `media`: --media, else TAVOMIRE_MEDIA (empty: neither); `symbologySetting`
// TAVOMIRE_SYMBOLOGY's value (nullptr: not set).
LabelFileChoice labelFileChoice(const PrintOptions& options, const std::string& media, const char* symbologySetting);

}  // namespace tav::print
