#pragma once
// Whether the labels of a list fit a media, as a printer that takes rendered
// pages lays them out (no margins: the printer's own are not known before it
// is asked), for --dry-run.
#include <optional>
#include <string>
#include <vector>

#include "platform/label_page/label_page_maker.h"
#include "platform/label_page/page_media.h"
#include "platform/printer_label/printer_label.h"
#include "subsystems/barcode/code39_table.h"
#include "tools/print/label_line.h"

namespace tav::print {

// The first run from label `startAt` on whose label `maker` refuses for
// `media`: the refusal, with its list line where it has one ("line 3: ...");
// empty when all fit.
std::string firstMisfit(const std::vector<LabelLine>& runs, bool barCodes, const Code39Table& table,
                        const labelpage::PageMedia& media, long startAt, const labelpage::LabelPageMaker& maker,
                        LabelSymbology symbology);

// The media of a PWG name, without margins; none for a name it cannot read.
std::optional<labelpage::PageMedia> mediaOfName(const std::string& name);

}  // namespace tav::print
