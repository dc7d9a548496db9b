// A ZPL printer's ~HI answer as any bytes, arriving in two reads.
//
// Input: a byte that cuts the rest into the two reads (at that share of it),
// then the bytes the printer sent.
// An answer is whole from the read that closes its string on, and stays so,
// with the same identification, whatever follows; only a whole answer has
// one, and its head is one of the four with its dots per inch.
#include <string>

#include "fuzz/fuzz_input.h"
#include "subsystems/label_languages/zpl_host_identification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tav::fuzz::FuzzInput in(data, size);
    const uint8_t share = in.byte();
    const std::string answer = in.rest();
    const std::string first = answer.substr(0, answer.size() * share / 256);

    const bool wholeFirst = tav::labellang::zplHostIdentificationComplete(first);
    const bool whole = tav::labellang::zplHostIdentificationComplete(answer);
    FUZZ_CHECK(!wholeFirst || whole);
    const auto identification = tav::labellang::parseZplHostIdentification(answer);
    FUZZ_CHECK(!identification || whole);
    if (wholeFirst) FUZZ_CHECK(tav::labellang::parseZplHostIdentification(first) == identification);
    if (!identification) return 0;
    const int dpm = identification->dotsPerMillimetre, dpi = identification->dotsPerInch;
    FUZZ_CHECK((dpm == 6 && dpi == 152) || (dpm == 8 && dpi == 203) || (dpm == 12 && dpi == 300) ||
               (dpm == 24 && dpi == 600));
    for (const std::string* field : {&identification->model, &identification->firmware})
        FUZZ_CHECK(field->find_first_of(std::string("\x02\x03,", 3)) == std::string::npos);
    return 0;
}
