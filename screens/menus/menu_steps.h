#pragma once
// The steps of the menus: the main menu, and the option chain (description
// menu, price menu, bar code size menu, each opening below the one above it).
// Each option menu has two steps: opening it (drawn, reset to item 1) and
// resuming its key loop (what the menu below returns to on Escape).
#include "screens/step.h"

// X(name, number): the menus' step numbers.
#define TAV_MENU_STEPS(X)      \
    X(stepMainMenu, 20)        \
    X(stepResumeMainMenu, 21)  \
    X(stepExitToDos, 30)       \
    X(stepOptionMenus, 40)     \
    X(stepDescriptionMenu, 41) \
    X(stepPriceMenu, 42)       \
    X(stepSizeMenu, 43)

namespace tav {

TAV_MENU_STEPS(TAV_STEP_CONSTANT)

Step runMainMenu(Session&);     // drawn afresh, item 1 highlighted
Step resumeMainMenu(Session&);  // key wait only, nothing redrawn
Step exitToDos(Session&);       // the screen cleared white on black, the program ended

// The option chain, from its first menu; confirming the size menu derives
// textMode and continues with returnToEntry.
Step runOptionMenus(Session&);
Step runDescriptionMenu(Session&);
Step resumeDescriptionMenu(Session&);
Step runPriceMenu(Session&);
Step resumePriceMenu(Session&);
Step runBarCodeSizeMenu(Session&);

// Confirming the size menu: textMode is derived from the two text options
// here and nowhere else; the flow that menuChoice names begins through returnToEntry.
Step finishOptionMenus(Session&);

}  // namespace tav
