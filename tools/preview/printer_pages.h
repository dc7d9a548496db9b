#pragma once
// The pages a rendered printer would get from a captured stream of the label
// program (tavomire-preview --media NAME --dpi N): each label redrawn in
// whole printer dots by the printers' own renderer (platform/label_page), one
// page of the media a label, or tiled on sheet media, written as PNG pages.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tools/preview/input_stream.h"

namespace tav::preview {

// The stream cut into its labels: each bar-coded label begins with ESC 3 28;
// a run without bar codes has six lines a label.
std::vector<std::span<const uint8_t>> splitLabels(std::span<const uint8_t> stream);

// Writes the pages to OUTPUT (numbered as the preview numbers PNG pages) and
// names each on `out`; raises PreviewError for a label that does not fit the
// media, with the sizes of both.
void writePrinterPages(InputStream& input, const std::string& media, int dpi, const std::string& output,
                       std::ostream& out);

}  // namespace tav::preview
