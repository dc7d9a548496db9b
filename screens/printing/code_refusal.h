#pragma once
// Why the symbology the labels ask for cannot hold the code: shown where a
// character Code 39 cannot encode is reported (illegal_character.h), before
// anything is sent.
#include <string_view>

namespace tav {

class ScreenKit;

// The reason (UTF-8) and "-- PRESS ANY KEY", blinking, centred on rows 19 to
// 22 as the printer lines are, with the alert sound; returns after one key.
void reportCodeRefusal(ScreenKit& kit, std::string_view reason);

}  // namespace tav
