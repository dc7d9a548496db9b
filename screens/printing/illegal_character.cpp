/*
 * Shows a blinking alert for a refused character and holds the screen until a key is pressed.
 */
#include "screens/printing/illegal_character.h"

#include <string>

#include "subsystems/ui/screen_kit.h"

namespace tav {

void reportIllegalCharacter(ScreenKit& kit, uint8_t character) {
    kit.pen.foreground = kit.colors.normalForeground + kit.colors.blinkOffset;
    kit.applyPen();
    kit.playAlertSound();
    kit.printAt(19, 10, "ILLEGAL CHARACTER: { ");
    // The opening text is 21 characters long and fills columns 10 to 30, so the character lands at
    // 31.
    kit.printAt(19, 31, std::string(1, static_cast<char>(character)));
    kit.printAt(19, 32, " } IN PRODUCT CODE! -- PRESS ANY KEY");
    kit.pen.foreground = kit.colors.normalForeground;
    kit.applyPen();
    kit.waitKeyDroppingBurst();  // a scan that answers it leaves no characters behind
}

}  // namespace tav
