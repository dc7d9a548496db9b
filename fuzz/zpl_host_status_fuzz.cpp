// A ZPL printer's ~HS answer as any bytes, arriving in two reads.
//
// Input: a byte that cuts the rest into the two reads (at that share of it),
// then the bytes the printer sent.
// An answer is whole from the read that closes its third string on, and
// stays so, with the same status, whatever follows; only a whole answer has
// a status; each state that stops the printer has its words.
#include <string>

#include "fuzz/fuzz_input.h"
#include "subsystems/label_languages/zpl_host_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tav::fuzz::FuzzInput in(data, size);
    const uint8_t share = in.byte();
    const std::string answer = in.rest();
    const std::string first = answer.substr(0, answer.size() * share / 256);

    const bool wholeFirst = tav::labellang::zplHostStatusComplete(first);
    const bool whole = tav::labellang::zplHostStatusComplete(answer);
    FUZZ_CHECK(!wholeFirst || whole);
    const auto status = tav::labellang::parseZplHostStatus(answer);
    FUZZ_CHECK(!status || whole);
    if (wholeFirst) FUZZ_CHECK(tav::labellang::parseZplHostStatus(first) == status);
    if (!status) return 0;
    FUZZ_CHECK(status->formatsInBuffer >= 0 && status->labelsRemaining >= 0 && status->labelLengthDots >= 0);
    const size_t stops = static_cast<size_t>(status->paperOut) + status->headOpen + status->paused + status->ribbonOut;
    const auto faults = tav::labellang::zplHostStatusFaults(*status);
    FUZZ_CHECK(faults.size() == stops);
    for (const std::string& words : faults) FUZZ_CHECK(words.starts_with("the "));
    return 0;
}
