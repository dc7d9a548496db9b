/*
 * Maps symbologies to their setting names and back through one table, so both directions agree.
 */
#include "platform/printer_label/printer_label.h"

#include <array>
#include <utility>

namespace tav {

namespace {

// The count must match the entries: a spare one would be an empty name that parses as automatic.
constexpr std::array<std::pair<std::string_view, LabelSymbology>, 7> names{{
    {"auto", LabelSymbology::automatic},
    {"code39", LabelSymbology::code39},
    {"ean13", LabelSymbology::ean13},
    {"upca", LabelSymbology::upca},
    {"ean8", LabelSymbology::ean8},
    {"code128", LabelSymbology::code128},
    {"qr", LabelSymbology::qr},
}};

}  // namespace

std::optional<LabelSymbology> parseLabelSymbology(std::string_view name) {
    for (const auto& [spelled, symbology] : names)
        if (spelled == name) return symbology;
    return std::nullopt;
}

// A value missing from the table is shown as "auto".
std::string_view labelSymbologyName(LabelSymbology symbology) {
    for (const auto& [spelled, each] : names)
        if (each == symbology) return spelled;
    return "auto";
}

}  // namespace tav
