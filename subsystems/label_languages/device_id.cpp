/*
 * Reads a printer's device ID into fields and picks a label language from its command sets.
 * parseDeviceId settles how many bytes the text has and hands it to parseDeviceIdText, which
 * splits it into pairs; labelLanguageOf then works on the parsed result. Keys and command set
 * names both go through keyOf, so case and spaces do not matter in either.
 */
#include "subsystems/label_languages/device_id.h"

#include <algorithm>
#include <cctype>

namespace tav::labellang {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) text.remove_suffix(1);
    return text;
}

// Upper case, inner spaces dropped: "Command Set" and "COMMANDSET" are one key.
std::string keyOf(std::string_view text) {
    std::string key;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

std::vector<std::string> listOf(std::string_view value) {
    std::vector<std::string> items;
    size_t at = 0;
    // Empty items are dropped, so "ZPL,,EPL2" gives two. Without a further comma the item runs to
    // the end of the value, and `at` then lies beyond it, which ends the loop.
    while (at <= value.size()) {
        const size_t comma = std::min(value.find(',', at), value.size());
        const std::string_view item = trimmed(value.substr(at, comma - at));
        if (!item.empty()) items.emplace_back(item);
        at = comma + 1;
    }
    return items;
}

}  // namespace

DeviceId parseDeviceIdText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    DeviceId id;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(';', at), text.size());
        const std::string_view pair = text.substr(at, end - at);
        // Moved on before the colon test, or a pair without a colon would be read again for ever.
        at = end + 1;
        const size_t colon = pair.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string key = keyOf(pair.substr(0, colon));
        const std::string_view value = trimmed(pair.substr(colon + 1));
        if (key == "MFG" || key == "MANUFACTURER") {
            // A key that comes twice keeps its last value.
            id.manufacturer = value;
        } else if (key == "MDL" || key == "MODEL") {
            id.model = value;
        } else if (key == "CMD" || key == "COMMANDSET") {
            id.commandSets = listOf(value);
        } else if (key == "CLS" || key == "CLASS") {
            id.deviceClass = value;
        } else if (key == "DES" || key == "DESCRIPTION") {
            id.description = value;
        }
    }
    return id;
}

DeviceId parseDeviceId(std::string_view answer) {
    if (answer.size() < 2) return {};
    const auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(answer[i])); };
    const auto fits = [&](size_t length) { return length >= 2 && length <= answer.size(); };
    // With 32 bytes read, the length bytes 0 32 give 32, which is taken; 32 0 give 8192, which
    // does not fit, and swapped they give 32.
    size_t length = byte(0) << 8 | byte(1);
    if (!fits(length)) {
        // Swapped, the length ends the text: only NULs may follow it. A
        // length cut short by the read is not taken for one that is swapped.
        const size_t swapped = byte(1) << 8 | byte(0);
        const bool nulsAfter = fits(swapped) && answer.find_first_not_of('\0', swapped) == std::string_view::npos;
        length = nulsAfter ? swapped : answer.size();
    }
    // The length is at least 2 on every path to here, so the subtraction cannot wrap.
    return parseDeviceIdText(answer.substr(2, length - 2));
}

LabelLanguage labelLanguageOf(const DeviceId& id) {
    // EPL2 is only remembered, since a ZPL name later in the list still wins: "EPL2,ZPL" gives
    // zpl.
    bool epl2 = false;
    for (const std::string& set : id.commandSets) {
        const std::string name = keyOf(set);
        if (name == "ZPL" || name == "ZPL2" || name == "ZPLII") return LabelLanguage::zpl;
        if (name == "EPL2" || name == "EPL") epl2 = true;
    }
    return epl2 ? LabelLanguage::epl2 : LabelLanguage::none;
}

}  // namespace tav::labellang
