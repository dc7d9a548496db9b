#pragma once
// What the fuzz targets of tavomire-print's two lists (label_list,
// delivery_list) check alike. The first byte of an input picks the options'
// values (bit 0: labels without bar codes; bits 1 to 3: the default size;
// the rest: the default count), the rest is the list.
//
// Reading must end in runs or a csv::ListError with one message a line,
// printable ASCII only, at most 20 problems and the line that tells what was
// not checked; the list read in pieces of one byte reads the same. The runs
// come in the list's order, within the limits of counts, sizes and runs, and
// each makes the label program's bytes without a fault.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "subsystems/barcode/label_run.h"
#include "tools/print/run_list_reader.h"

namespace tav::fuzz {

inline print::RunDefaults runDefaults(uint8_t choice) {
    return {1 + (choice >> 4) * 60, 1 + ((choice >> 1) & 7) % 5, (choice & 1) == 0};
}

// The runs, or the problems, as one text.
inline std::string outcome(print::RunListReader& reader) {
    std::string text;
    try {
        for (const print::LabelLine& r : reader.finish())
            text += r.code + '|' + r.text + '|' + std::to_string(r.count) + '|' + std::to_string(r.size) + '|' +
                    std::to_string(r.line) + '\n';
    } catch (const csv::ListError& e) {
        text = "problems\n" + std::string(e.what());
    }
    return text;
}

// The runs of the input's list, checked as above; none when the list has
// problems (their messages checked).
template <class Reader>
std::vector<print::LabelLine> checkedRuns(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const print::RunDefaults defaults = runDefaults(input.byte());
    const std::string text = input.rest();
    Code39Table table;
    table.loadCode39Table();
    Reader whole(defaults, table), byByte(defaults, table), again(defaults, table);
    whole.feed(text);
    for (size_t i = 0; i < text.size() && byByte.wantsMore(); ++i) byByte.feed(std::string_view(text).substr(i, 1));
    FUZZ_CHECK(outcome(whole) == outcome(byByte));

    std::vector<print::LabelLine> runs;
    try {
        again.feed(text);
        runs = again.finish();
    } catch (const csv::ListError& e) {
        FUZZ_CHECK(!e.problems.empty() && e.problems.size() <= print::mostProblems + 1);
        for (const std::string& line : e.problems) {
            FUZZ_CHECK(!line.empty());
            for (const char c : line) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
        }
        return {};
    }
    FUZZ_CHECK(!runs.empty() && runs.size() <= print::mostRuns);
    int line = 0;
    for (const print::LabelLine& r : runs) {
        FUZZ_CHECK(r.line > line);
        line = r.line;
        for (char c : r.code) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
        FUZZ_CHECK(r.count >= 1 && r.count <= 999 && r.size >= 1 && r.size <= 5);
        const PlannedRun planned = planLabelRun(r.code, r.text, r.count, r.size, !defaults.barCodes, table);
        FUZZ_CHECK(!planned.illegalCharacter);
        FUZZ_CHECK(!labelRunBytes(planned.run).label.empty());
    }
    return runs;
}

}  // namespace tav::fuzz
