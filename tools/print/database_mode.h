#pragma once
// tavomire-print --database: the runs of one code or of a delivery list
// (delivery_list.h), their text lines from the product set of a directory,
// looked up through the companion's search routine in the search helper,
// as the label program's database flow looks them up.
#include <cstdint>
#include <string>
#include <vector>

#include "subsystems/barcode/code39_table.h"
#include "tools/print/label_line.h"
#include "tools/print/print_options.h"

namespace tav::print {

struct DatabaseRuns {
    std::vector<LabelLine> runs;        // ready to print when status is 0
    std::vector<std::string> messages;  // to tell, one a line, outside text escaped
    int status = 0;                     // 1: the search failed; 2: a bad list, set or code
};

// memoryTop as TAVOMIRE_MEMORY_TOP gives it: two or three index files.
DatabaseRuns collectDatabaseRuns(const PrintOptions& options, uint32_t memoryTop, const Code39Table& table);

// The operands after --database: [DIR] CODE, or with --from at most DIR
// (unless --database=DIR named it). The problem, empty when they are good.
std::string takeDatabaseOperands(PrintOptions& options, const std::vector<std::string>& operands);

}  // namespace tav::print
