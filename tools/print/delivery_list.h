#pragma once
// A delivery list for tavomire-print --database, read from CSV (tools/csv):
// one run a line, as code,count,size; count and size left out at the end or
// empty take the options' values. A first line code,count or
// code,count,size (in any case) is a header. Codes are taken as the
// database flow's product code prompt takes them (label_line.h); the text
// lines come from the product files afterwards (delivery_products.h). A
// product list of tavomire-mkdb is refused (product_list_sign.h).
//
// The work is bounded as for a label list (label_list.h).
#include <string>
#include <string_view>
#include <vector>

#include "subsystems/barcode/code39_table.h"
#include "tools/print/label_line.h"
#include "tools/print/run_list_reader.h"

namespace tav::print {

// Takes the list in pieces of any size, as they are read; finish() gives
// the runs with empty text lines.
class DeliveryListReader : public RunListReader {
public:
    DeliveryListReader(const RunDefaults& defaults, const Code39Table& table);

private:
    void takeFields(const std::vector<std::string>& fields) override;
};

std::vector<LabelLine> readDeliveryList(std::string_view csvText, const RunDefaults& defaults,
                                        const Code39Table& table);

// The one run of a code from the command line; the problems, none when good.
std::vector<std::string> checkDeliveryCode(std::string_view code, const RunDefaults& defaults, const Code39Table& table,
                                           LabelLine& line);

}  // namespace tav::print
