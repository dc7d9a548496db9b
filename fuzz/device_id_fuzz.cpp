// A printer's IEEE 1284 device ID as any bytes.
//
// Input: the bytes the printer answered, length bytes first.
// Every value is trimmed and holds neither the pair's end ';' nor a NUL, no
// command set is empty or holds a comma, and the label language is ZPL only
// when a command set names it, in any case and with any spaces (EPL2
// likewise).
#include <cctype>
#include <string>

#include "fuzz/fuzz_input.h"
#include "subsystems/label_languages/device_id.h"

namespace {

bool clean(const std::string& value) {
    if (value.find_first_of(std::string(";\0", 2)) != std::string::npos) return false;
    return value.empty() || (std::isspace(static_cast<unsigned char>(value.front())) == 0 &&
                             std::isspace(static_cast<unsigned char>(value.back())) == 0);
}

bool names(const tav::labellang::DeviceId& id, const std::string& language) {
    for (const std::string& set : id.commandSets) {
        std::string upper;
        for (const char c : set) {
            if (std::isspace(static_cast<unsigned char>(c)) == 0) {
                upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
        if (upper.find(language) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tav::fuzz::FuzzInput in(data, size);
    const tav::labellang::DeviceId id = tav::labellang::parseDeviceId(in.rest());
    for (const std::string* value : {&id.manufacturer, &id.model, &id.deviceClass, &id.description}) {
        FUZZ_CHECK(clean(*value));
    }
    for (const std::string& set : id.commandSets)
        FUZZ_CHECK(!set.empty() && clean(set) && set.find(',') == std::string::npos);
    const auto language = tav::labellang::labelLanguageOf(id);
    if (language == tav::labellang::LabelLanguage::zpl) FUZZ_CHECK(names(id, "ZPL"));
    if (language == tav::labellang::LabelLanguage::epl2) FUZZ_CHECK(names(id, "EPL"));
    return 0;
}
