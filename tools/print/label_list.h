#pragma once
// A list of runs for tavomire-print, read from CSV (tools/csv: strict
// quoting, UTF-8 converted to code page 437): one run a line, as
// code,text,count,size; fields left out at the end or empty take the
// options' values (an empty text line prints as the label program prints
// one). A first line whose fields are code,text and, after them, count and
// size (in any case) is a header. Each line is checked as label_line.h says;
// a product list of tavomire-mkdb is refused (product_list_sign.h).
//
// The work is bounded: reading stops at the 20th problem (the lines after it
// are only counted), and at the 100,000th run; a line longer than any label
// line can be is not looked into.
#include <string>
#include <string_view>
#include <vector>

#include "subsystems/barcode/code39_table.h"
#include "tools/print/label_line.h"
#include "tools/print/run_list_reader.h"

namespace tav::print {

// Every problem found in the list, one message a line ("line N: ...").
using LabelListError = csv::ListError;

// Takes the list in pieces of any size, as they are read.
class LabelListReader : public RunListReader {
public:
    LabelListReader(const RunDefaults& defaults, const Code39Table& table);

private:
    void takeFields(const std::vector<std::string>& fields) override;
};

std::vector<LabelLine> readLabelList(std::string_view csvText, const RunDefaults& defaults, const Code39Table& table);

}  // namespace tav::print
