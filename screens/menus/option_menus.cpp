// The steps of the option chain. Opening a menu and resuming its key loop are
// separate steps, so that Escape from the menu below returns to the key loop
// without redrawing or resetting the menu above.
#include "screens/menus/option_menus.h"

#include "screens/session.h"
#include "screens/steps.h"

namespace tav {

Step runOptionMenus(Session&) { return {runDescriptionMenu, stepDescriptionMenu}; }

Step runDescriptionMenu(Session& session) { return openOptionRowMenu(session, descriptionMenu); }
Step resumeDescriptionMenu(Session& session) { return runOptionRowMenuKeys(session, descriptionMenu); }
Step runPriceMenu(Session& session) { return openOptionRowMenu(session, priceMenu); }
Step resumePriceMenu(Session& session) { return runOptionRowMenuKeys(session, priceMenu); }
Step runBarCodeSizeMenu(Session& session) { return openOptionRowMenu(session, barCodeSizeMenu); }

Step finishOptionMenus(Session& session) {
    session.kit.useNormalColors();
    session.options.textMode = deriveTextMode(session.options.printDescriptions, session.options.printPrices);
    return {returnToEntry, stepReturnToEntry};
}

}  // namespace tav
