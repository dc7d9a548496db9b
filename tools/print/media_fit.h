#pragma once
// Whether the labels of a list fit a media named by its PWG name, as a
// printer that takes rendered pages places them (no margins: the printer's
// own are not known before it is asked), for --dry-run.
#include <string>
#include <vector>

#include "subsystems/barcode/code39_table.h"
#include "tools/print/label_line.h"

namespace tav::print {

// The first run from label `startAt` on whose label does not fit `media`:
// the cause, with its list line where it has one ("line 3: the label is
// 4.30 x 1.00 in; the media oe_2x1-label is 2.00 x 1.00 in"); empty when all fit.
std::string firstMisfit(const std::vector<LabelLine>& runs, bool barCodes, const Code39Table& table,
                        const std::string& media, long startAt);

}  // namespace tav::print
