#pragma once
// The three menus of the option chain (their steps are in
// screens/menus/menu_steps.h).
#include "screens/menus/option_row_menu.h"

namespace tav {

extern const OptionRowMenu descriptionMenu;
extern const OptionRowMenu priceMenu;
extern const OptionRowMenu barCodeSizeMenu;

}  // namespace tav
