#pragma once
// Every step of the screens, gathered from the steps header of each folder
// that has steps. A step does its screen's work and returns the step that
// follows (see screens/step.h). The program's own step, the start-up, is in
// program/startup.h.
#include <array>

#include "screens/database/database_steps.h"
#include "screens/entry/entry_steps.h"
#include "screens/errors/error_steps.h"
#include "screens/menus/menu_steps.h"
#include "screens/printing/printing_steps.h"
#include "screens/step.h"

// X(name, number): the numbers of every step of the screens.
#define TAV_SCREEN_STEPS(X) \
    TAV_MENU_STEPS(X)       \
    TAV_ENTRY_STEPS(X)      \
    TAV_PRINTING_STEPS(X)   \
    TAV_DATABASE_STEPS(X)   \
    TAV_ERROR_STEPS(X)

namespace tav {

inline constexpr std::array screenSteps{TAV_SCREEN_STEPS(TAV_STEP_ROW)};

}  // namespace tav
