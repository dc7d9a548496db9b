#pragma once
#include <cstdint>

namespace tav {

class ScreenKit;

// "ILLEGAL CHARACTER: { c } IN PRODUCT CODE! -- PRESS ANY KEY", blinking, at
// row 19, column 10, with the alert sound; returns after one key.
void reportIllegalCharacter(ScreenKit& kit, uint8_t character);

}  // namespace tav
