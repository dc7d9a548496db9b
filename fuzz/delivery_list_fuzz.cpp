// The delivery list of tavomire-print --database (CSV) of any content. The
// first byte picks the options' values (bit 0: labels without bar codes;
// bits 1 to 3: the default size; the rest: the default count), the rest is
// the list.
//
// Reading must end in runs or a csv::ListError with one message a line,
// printable ASCII only, at most 20 problems and the line that tells what was
// not checked; the list read in pieces of one byte reads the same. Accepted
// runs must hold codes the product code prompt takes (1 to 16 characters ! to
// ~, no lower-case letter), no text line yet, counts and sizes in range, and
// each must make the label program's bytes without a fault.
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "subsystems/barcode/label_run.h"
#include "tools/print/delivery_list.h"

namespace {

using namespace tav;

std::string outcome(print::DeliveryListReader& reader) {
    std::string text;
    try {
        for (const print::LabelLine& r : reader.finish())
            text += r.code + '|' + std::to_string(r.count) + '|' + std::to_string(r.size) + '|' +
                    std::to_string(r.line) + '\n';
    } catch (const csv::ListError& e) {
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

    print::DeliveryListReader whole(defaults, table), byByte(defaults, table);
    whole.feed(text);
    for (size_t i = 0; i < text.size() && byByte.wantsMore(); ++i) byByte.feed(std::string_view(text).substr(i, 1));
    const std::string read = outcome(whole);
    FUZZ_CHECK(read == outcome(byByte));
    if (read.rfind("problems\n", 0) == 0) {
        size_t lines = 0;
        for (const char c : read.substr(9)) {
            if (c == '\n') ++lines;
            FUZZ_CHECK(c == '\n' || (c >= 0x20 && c < 0x7F));
        }
        FUZZ_CHECK(lines >= 1 && lines <= print::mostProblems + 1);
        return 0;
    }

    const std::vector<print::LabelLine> runs = print::readDeliveryList(text, defaults, table);
    FUZZ_CHECK(!runs.empty() && runs.size() <= print::mostRuns);
    int line = 0;
    for (const print::LabelLine& r : runs) {
        FUZZ_CHECK(r.line > line);
        line = r.line;
        FUZZ_CHECK(!r.code.empty() && r.code.size() <= 16 && r.text.empty() && r.found.empty());
        for (const char c : r.code) FUZZ_CHECK(c >= '!' && c <= '~' && !(c >= 'a' && c <= 'z'));
        FUZZ_CHECK(r.count >= 1 && r.count <= 999 && r.size >= 1 && r.size <= 5);
        const PlannedRun planned = planLabelRun(r.code, r.text, r.count, r.size, !defaults.barCodes, table);
        FUZZ_CHECK(!planned.illegalCharacter);
        FUZZ_CHECK(!labelRunBytes(planned.run).label.empty());
    }
    return 0;
}
