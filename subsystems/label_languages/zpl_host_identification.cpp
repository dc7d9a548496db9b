/*
 * Turns the framed answer into model, firmware and resolution by field position, and accepts it
 * only when the third field matches a row of the table of print heads.
 */
#include "subsystems/label_languages/zpl_host_identification.h"

#include <array>
#include <utility>

#include "subsystems/label_languages/zpl_answer_text.h"

namespace tav::labellang {
namespace {

// The heads' dots per millimetre and the dots per inch they are known by.
constexpr std::array<std::pair<int, int>, 4> heads = {{{6, 152}, {8, 203}, {12, 300}, {24, 600}}};

}  // namespace

bool zplHostIdentificationComplete(std::string_view received) { return framedString(received).has_value(); }

std::optional<ZplHostIdentification> parseZplHostIdentification(std::string_view received) {
    const auto text = framedString(received);
    if (!text) return std::nullopt;
    const std::vector<std::string_view> fields = commaFields(*text);
    // Fields after the third are not looked at, so an answer that ends there is accepted.
    if (fields.size() < 3) return std::nullopt;
    const auto dpm = wholeNumber(fields[2]);
    if (!dpm) return std::nullopt;
    // The inch figure is looked up, not calculated: 12 dots per millimetre times 25.4 is 304.8,
    // while the table has 300.
    for (const auto& [perMillimetre, perInch] : heads) {
        if (*dpm != perMillimetre) continue;
        ZplHostIdentification identification;
        identification.model = std::string(fields[0]);
        identification.firmware = std::string(fields[1]);
        identification.dotsPerMillimetre = perMillimetre;
        identification.dotsPerInch = perInch;
        return identification;
    }
    return std::nullopt;
}

}  // namespace tav::labellang
