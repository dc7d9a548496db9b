// The delivery list of tavomire-print --database (CSV) of any content, read
// and checked as fuzz/run_list_checks.h says. Accepted runs must also hold
// codes the product code prompt takes (1 to 16 characters ! to ~) and no
// text line yet: that comes from the product files.
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/run_list_checks.h"
#include "tools/print/delivery_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tav;
    fuzz::FuzzInput input(data, size);
    const print::RunDefaults defaults = fuzz::runDefaults(input.byte());
    const std::string text = input.rest();
    Code39Table table;
    table.loadCode39Table();
    const auto runs = fuzz::readChecked<print::DeliveryListReader>(text, defaults, table);
    for (const print::LabelLine& r : runs.value_or(std::vector<print::LabelLine>{})) {
        FUZZ_CHECK(!r.code.empty() && r.code.size() <= 16 && r.text.empty() && r.found.empty());
        for (const char c : r.code) FUZZ_CHECK(c >= '!' && c <= '~');
    }
    return 0;
}
