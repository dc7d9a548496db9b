#pragma once
// The step of the error trap, which every failure of a step goes to.
#include "base/program_error.h"
#include "screens/step.h"

// X(name, number): the error trap's step number.
#define TAV_ERROR_STEPS(X) X(stepErrorTrap, 140)

namespace tav {

TAV_ERROR_STEPS(TAV_STEP_CONSTANT)

// A printer fault goes on at the printer check, a missing file at the
// missing-files screen; any other failure ends the program after the error
// screen.
Step errorTrap(Session&, const ProgramError& failure);

}  // namespace tav
