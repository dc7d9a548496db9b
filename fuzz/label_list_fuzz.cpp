// The label list of tavomire-print (CSV) of any content. The first byte
// picks the options' values (bit 0: labels without bar codes; bits 1 to 3:
// the default size; the rest: the default count), the rest is the list.
//
// Reading must end in runs or a LabelListError with one message a line,
// printable ASCII only, at most 20 problems and the line that tells what was
// not checked; the list read in pieces of one byte reads the same. Accepted
// runs must hold what the list's rules promise, and each must make the label
// program's bytes without a fault.
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "subsystems/barcode/label_run.h"
#include "tools/print/label_list.h"

namespace {

using namespace tav;

// The runs, or the problems, as one text.
std::string outcome(print::LabelListReader& reader) {
    std::string text;
    try {
        for (const print::LabelLine& r : reader.finish())
            text += r.code + '|' + r.text + '|' + std::to_string(r.count) + '|' + std::to_string(r.size) + '|' +
                    std::to_string(r.line) + '\n';
    } catch (const print::LabelListError& e) {
        text = "problems\n" + std::string(e.what());
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    const uint8_t choice = input.byte();
    const print::RunDefaults defaults{1 + (choice >> 4) * 60, 1 + ((choice >> 1) & 7) % 5, (choice & 1) == 0};
    const std::string text = input.rest();
    Code39Table table;
    table.loadCode39Table();

    print::LabelListReader whole(defaults, table), byByte(defaults, table);
    whole.feed(text);
    for (size_t i = 0; i < text.size() && byByte.wantsMore(); ++i) byByte.feed(std::string_view(text).substr(i, 1));
    FUZZ_CHECK(outcome(whole) == outcome(byByte));

    std::vector<print::LabelLine> runs;
    try {
        runs = print::readLabelList(text, defaults, table);
    } catch (const print::LabelListError& e) {
        FUZZ_CHECK(!e.problems.empty() && e.problems.size() <= print::mostProblems + 1);
        for (const std::string& line : e.problems) {
            FUZZ_CHECK(!line.empty());
            for (const char c : line) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
        }
        return 0;
    }
    FUZZ_CHECK(!runs.empty() && runs.size() <= print::mostRuns);
    int line = 0;
    for (const print::LabelLine& r : runs) {
        FUZZ_CHECK(r.line > line);
        line = r.line;
        FUZZ_CHECK(!r.code.empty() && r.code.size() <= 50 && r.code.front() != ' ' && r.code.back() != ' ');
        FUZZ_CHECK(r.text.size() <= 50 && (r.text.empty() || r.text.back() != ' '));
        for (const std::string* s : {&r.code, &r.text})
            for (unsigned char c : *s) FUZZ_CHECK(c >= 32 && c != 127);
        for (char c : r.code) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
        FUZZ_CHECK(r.count >= 1 && r.count <= 999 && r.size >= 1 && r.size <= 5);
        const PlannedRun planned = planLabelRun(r.code, r.text, r.count, r.size, !defaults.barCodes, table);
        FUZZ_CHECK(!planned.illegalCharacter);
        FUZZ_CHECK(!labelRunBytes(planned.run).label.empty());
    }
    return 0;
}
