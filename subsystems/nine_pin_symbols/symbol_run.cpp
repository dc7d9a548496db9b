/*
 * Hands the label to planLabelRun when bar codes are off or the choice comes to no symbology or
 * Code 39. Otherwise it encodes the code first, then turns the modules into printer bytes. A
 * refused code returns early, its run holding the label's data and geometry but no symbol lines.
 */
#include "subsystems/nine_pin_symbols/symbol_run.h"

#include "platform/cp437.h"
#include "subsystems/barcode/bar_code_geometry.h"
#include "subsystems/nine_pin_symbols/nine_pin_symbol.h"
#include "subsystems/symbology/symbol_modules.h"
#include "subsystems/symbology/symbology_name.h"

namespace tav::ninepin {

PlannedRun planSymbologyRun(std::string_view productCode, std::string_view textLine, int labelCount, int barCodeSize,
                            bool withoutBarCodes, LabelSymbology symbology, const Code39Table& table) {
    const std::optional<symbology::Symbology> fixed = symbology::fixedSymbology(symbology);
    if (withoutBarCodes || !fixed || *fixed == symbology::Symbology::code39)
        return planLabelRun(productCode, textLine, labelCount, barCodeSize, withoutBarCodes, table);
    PlannedRun planned;
    planned.run = unencodedLabelRun(productCode, textLine, labelCount, barCodeSize, false);
    planned.run.geometry = geometryForSize(barCodeSize);
    const symbology::EncodedSymbol encoded = symbology::encodeSymbol(cp437::toUtf8(productCode), *fixed);
    if (!encoded.encoded) {
        planned.refusal = encoded.refusal;
        return planned;
    }
    planned.run.symbolLines = ninePinSymbolLines(encoded.modules, barCodeSize);
    // This takes the code page 437 bytes, not the UTF-8: digit lines exist only for symbologies
    // that hold digits alone, where both are the same.
    planned.run.symbolDigits = ninePinDigitsLine(encoded.modules, productCode, barCodeSize);
    return planned;
}

}  // namespace tav::ninepin
