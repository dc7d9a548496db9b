#pragma once
// The run of a label in the symbology the setting asks for. `auto` and
// `code39` make the Code 39 run of subsystems/barcode/label_run.h, byte for
// byte, its code checked against Code 39's characters; another symbology
// checks the code by its own rules (digits and the check digit for EAN-13,
// UPC-A and EAN-8, Code 128's characters, any text for QR Code), and its run
// carries the symbol as the 9-pin printer draws it (nine_pin_symbol.h).
// Runs without bar codes are not checked.
#include <string_view>

#include "platform/printer_label/printer_label.h"
#include "subsystems/barcode/code39_table.h"
#include "subsystems/barcode/label_run.h"

namespace tav::ninepin {

// The code (code page 437) goes to the symbology's encoder as UTF-8, as the
// rendered printers' layout takes it; a code it cannot hold leaves the run
// with the symbology's reason (PlannedRun::refusal, UTF-8).
PlannedRun planSymbologyRun(std::string_view productCode, std::string_view textLine, int labelCount, int barCodeSize,
                            bool withoutBarCodes, LabelSymbology symbology, const Code39Table& table);

}  // namespace tav::ninepin
