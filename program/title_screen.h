#pragma once
#include "subsystems/ui/screen_kit.h"

namespace tav {

// The program's name in a box and a picture of a bar code; returns after a
// key with the screen cleared and the pen at yellow on blue.
void showTitleScreen(ScreenKit& kit);

}  // namespace tav
