/*
 * Converts between setting choices, symbologies and their names. The names come from one table
 * searched by value, while a choice becomes a symbology by arithmetic on the enum values.
 */
#include "subsystems/symbology/symbology_name.h"

#include <array>
#include <utility>

#include "base/message_text.h"

namespace tav::symbology {

namespace {

struct Named {
    Symbology symbology;
    std::string_view key;
    std::string_view title;
};

constexpr std::array<Named, 6> names{{
    {Symbology::code39, "code39", "Code 39"},
    {Symbology::ean13, "ean13", "EAN-13"},
    {Symbology::upca, "upca", "UPC-A"},
    {Symbology::ean8, "ean8", "EAN-8"},
    {Symbology::code128, "code128", "Code 128"},
    {Symbology::qr, "qr", "QR Code"},
}};

const Named& namedOf(Symbology symbology) {
    for (const Named& n : names)
        if (n.symbology == symbology) return n;
    // Reached only for a value outside the enum, since the table has a row for each symbology.
    return names[0];
}

}  // namespace

std::optional<SymbologyChoice> parseSymbologyChoice(std::string_view value) { return parseLabelSymbology(value); }

std::string symbologyChoiceProblem(std::string_view name, std::string_view value) {
    return std::string(name) + "=" + quotedForMessage(value) + " is not understood: it accepts " +
           std::string(symbologyChoices) + ".";
}

std::optional<Symbology> fixedSymbology(SymbologyChoice choice) {
    if (choice == SymbologyChoice::automatic) return std::nullopt;
    // This relies on the choices after automatic starting at 1 and keeping Symbology's order:
    // choice 1 becomes 0, code39. A symbology added to one enum needs the same place in the other.
    return static_cast<Symbology>(static_cast<int>(choice) - 1);
}

std::string_view symbologyKey(Symbology symbology) { return namedOf(symbology).key; }
std::string_view symbologyTitle(Symbology symbology) { return namedOf(symbology).title; }

}  // namespace tav::symbology
