/*
 * Tells the user why a code was refused, then waits for a key; the kit's shared pen blinks only
 * while the text is drawn.
 */
#include "screens/printing/code_refusal.h"

#include <string>

#include "platform/cp437.h"
#include "screens/printing/printer_lines.h"
#include "subsystems/ui/screen_kit.h"

namespace tav {

void reportCodeRefusal(ScreenKit& kit, std::string_view reason) {
    kit.pen.foreground = kit.colors.normalForeground + kit.colors.blinkOffset;
    kit.applyPen();
    kit.playAlertSound();
    // Converted first, so that the wrapping counts one byte per column.
    showPrinterLines(kit, cp437::fromUtf8(reason) + " -- PRESS ANY KEY");
    kit.pen.foreground = kit.colors.normalForeground;
    kit.applyPen();
    kit.waitKeyDroppingBurst();  // a scan that answers it leaves no characters behind
}

}  // namespace tav
