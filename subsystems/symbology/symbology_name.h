#pragma once
// The symbologies a rendered label may carry, and the setting that picks one:
// `auto` lets the layout choose by the code and the stock.
#include <optional>
#include <string>
#include <string_view>

#include "platform/printer_label/printer_label.h"

namespace tav::symbology {

enum class Symbology { code39, ean13, upca, ean8, code128, qr };

// The setting is the one a printer label carries, with its one table of
// names (platform/printer_label/printer_label.h).
using SymbologyChoice = LabelSymbology;

// What the setting accepts, for the message that refuses a value.
inline constexpr std::string_view symbologyChoices = labelSymbologyNames;

// The choice a setting's value names, exactly as written; nothing for any
// other value.
std::optional<SymbologyChoice> parseSymbologyChoice(std::string_view value);

// The one-line refusal of a value that names no choice, in the words the
// other settings use: NAME="VALUE" is not understood: it accepts ...
std::string symbologyChoiceProblem(std::string_view name, std::string_view value);

// The symbology a choice other than `auto` names.
std::optional<Symbology> fixedSymbology(SymbologyChoice choice);

// The setting's name of a symbology ("ean13") and its name in words ("EAN-13").
std::string_view symbologyKey(Symbology symbology);
std::string_view symbologyTitle(Symbology symbology);

}  // namespace tav::symbology
