#pragma once
// A printer's IEEE 1284 device ID, as a USB printer answers it: two length
// bytes (big-endian, counting themselves), then KEY:value; pairs. Keys are
// read in any case with the spaces printers put in them; MFG or MANUFACTURER,
// MDL or MODEL, CMD or COMMAND SET (a comma-separated list), CLS or CLASS,
// DES or DESCRIPTION.
#include <string>
#include <string_view>
#include <vector>

namespace tav::labellang {

struct DeviceId {
    std::string manufacturer;
    std::string model;
    std::vector<std::string> commandSets;
    std::string deviceClass;
    std::string description;
    friend bool operator==(const DeviceId&, const DeviceId&) = default;
};

// The ID in the bytes the printer answered. A length longer than what was
// read is tried the other way round (some printers send it little-endian),
// taken so when only NULs follow the text it gives, else the bytes read are
// taken as they are; a NUL ends the text. Pairs without a colon and unknown keys are passed over.
DeviceId parseDeviceId(std::string_view answer);

// The same from the text alone, without the length bytes.
DeviceId parseDeviceIdText(std::string_view text);

// The label language the printer names among its command sets: ZPL (ZPL,
// ZPL2, ZPL II) before EPL2 (EPL2, or EPL without a version), else none.
enum class LabelLanguage { none, zpl, epl2 };
LabelLanguage labelLanguageOf(const DeviceId& id);

}  // namespace tav::labellang
