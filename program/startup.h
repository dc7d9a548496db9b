#pragma once
// The program's first step: the colours and cursor shape for the display,
// the title screen, the Code 39 table and the frame; then the main menu.
#include <array>

#include "screens/step.h"

// X(name, number): the program's step number.
#define TAV_PROGRAM_STEPS(X) X(stepStartup, 10)

namespace tav {

TAV_PROGRAM_STEPS(TAV_STEP_CONSTANT)

inline constexpr std::array programSteps{TAV_PROGRAM_STEPS(TAV_STEP_ROW)};

Step runStartup(Session&);

}  // namespace tav
