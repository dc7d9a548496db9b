#pragma once
// The runs of tavomire-print --database given their products: each run's
// code looked up in the product set as the database flow looks it up, and
// its text line the one the flow prints for that record and text mode
// (subsystems/posdb/product_text.h).
#include <string>
#include <vector>

#include "subsystems/labels/label_options.h"
#include "tools/print/label_line.h"
#include "tools/print/product_set.h"

namespace tav::print {

inline constexpr size_t mostUnknownCodesTold = 20;

// Sets every run's text line and `found` (the record, as --dry-run lists
// it). Returns the problems, one a line ("line N: ..." for a run of a list),
// none when every code names a product: a code the index does not hold or
// whose record does not exist (the flow's RECORD DOES NOT EXIST), and a
// record the product file ends before or inside; at most 20 told, then how
// many more. A failure of the search routine is raised as the far caller
// raises it, its text naming the run's line and code.
std::vector<std::string> fillTextLines(std::vector<LabelLine>& runs, ProductSet& products, TextMode mode);

}  // namespace tav::print
