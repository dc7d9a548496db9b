#pragma once
// The option chain: description menu, price menu, bar code size menu, each
// opening below the one above it. Each menu has two steps: opening it (drawn,
// reset to item 1) and resuming its key loop (what the menu below returns to
// on Escape).
#include "screens/menus/option_row_menu.h"
#include "screens/step.h"

namespace tav {

extern const OptionRowMenu descriptionMenu;
extern const OptionRowMenu priceMenu;
extern const OptionRowMenu barCodeSizeMenu;

Step runDescriptionMenu(Session&);
Step resumeDescriptionMenu(Session&);
Step runPriceMenu(Session&);
Step resumePriceMenu(Session&);
Step runBarCodeSizeMenu(Session&);

// Confirming the size menu: textMode is derived from the two text options
// here and nowhere else; the flow that menuChoice names begins through returnToEntry.
Step finishOptionMenus(Session&);

}  // namespace tav
