// The steps of the option chain. Opening a menu and resuming its key loop are
// separate steps, so that Escape from the menu below returns to the key loop
// without redrawing or resetting the menu above.
#include "options/option_menus.h"

#include "app/session.h"
#include "app/steps.h"

namespace tav {

Step runOptionMenus(Session&) { return {runDescriptionMenu, stepDescriptionMenu}; }

Step runDescriptionMenu(Session& s) { return openOptionRowMenu(s, descriptionMenu); }
Step resumeDescriptionMenu(Session& s) { return runOptionRowMenuKeys(s, descriptionMenu); }
Step runPriceMenu(Session& s) { return openOptionRowMenu(s, priceMenu); }
Step resumePriceMenu(Session& s) { return runOptionRowMenuKeys(s, priceMenu); }
Step runBarCodeSizeMenu(Session& s) { return openOptionRowMenu(s, barCodeSizeMenu); }

Step finishOptionMenus(Session& s) {
    s.kit.useNormalColors();
    s.options.textMode = deriveTextMode(s.options.printDescriptions, s.options.printPrices);
    return {returnToEntry, stepReturnToEntry};
}

}  // namespace tav
