// The label list of tavomire-print (CSV) of any content, read and checked as
// fuzz/run_list_checks.h says. Accepted runs must also hold what the entry
// screen takes: codes of 1 to 50 characters without blanks at either end,
// text lines of up to 50 without trailing blanks, no control characters.
#include <string>

#include "fuzz/run_list_checks.h"
#include "tools/print/label_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tav;
    for (const print::LabelLine& r : fuzz::checkedRuns<print::LabelListReader>(data, size)) {
        FUZZ_CHECK(!r.code.empty() && r.code.size() <= 50 && r.code.front() != ' ' && r.code.back() != ' ');
        FUZZ_CHECK(r.text.size() <= 50 && (r.text.empty() || r.text.back() != ' '));
        for (const std::string* s : {&r.code, &r.text})
            for (unsigned char c : *s) FUZZ_CHECK(c >= 32 && c != 127);
    }
    return 0;
}
