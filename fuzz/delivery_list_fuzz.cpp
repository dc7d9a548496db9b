// The delivery list of tavomire-print --database (CSV) of any content, read
// and checked as fuzz/run_list_checks.h says. Accepted runs must also hold
// codes the product code prompt takes (1 to 16 characters ! to ~) and no
// text line yet: that comes from the product files.
#include <string>

#include "fuzz/run_list_checks.h"
#include "tools/print/delivery_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tav;
    for (const print::LabelLine& r : fuzz::checkedRuns<print::DeliveryListReader>(data, size)) {
        FUZZ_CHECK(!r.code.empty() && r.code.size() <= 16 && r.text.empty() && r.found.empty());
        for (const char c : r.code) FUZZ_CHECK(c >= '!' && c <= '~');
    }
    return 0;
}
