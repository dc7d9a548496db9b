// An EPL2 printer's UQ answer (its configuration as lines of text) as any
// bytes, arriving in two reads.
//
// Input: a byte that cuts the rest into the two reads (at that share of it),
// then the bytes the printer sent.
// An answer is whole from the read that ends its line of the label size on,
// and stays so, with the same size, whatever follows; only a whole answer
// has one, each side a number of dots of at most eight digits.
#include <string>

#include "fuzz/fuzz_input.h"
#include "subsystems/label_languages/epl2_configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tav::fuzz::FuzzInput in(data, size);
    const uint8_t share = in.byte();
    const std::string answer = in.rest();
    const std::string first = answer.substr(0, answer.size() * share / 256);

    const bool wholeFirst = tav::labellang::epl2ConfigurationComplete(first);
    const bool whole = tav::labellang::epl2ConfigurationComplete(answer);
    FUZZ_CHECK(!wholeFirst || whole);
    const auto configuration = tav::labellang::parseEpl2Configuration(answer);
    FUZZ_CHECK(configuration.has_value() == whole);
    if (wholeFirst) FUZZ_CHECK(tav::labellang::parseEpl2Configuration(first) == configuration);
    if (!configuration) return 0;
    for (const auto& dots : {configuration->widthDots, configuration->lengthDots})
        FUZZ_CHECK(!dots || (*dots >= 0 && *dots <= 99999999));
    return 0;
}
