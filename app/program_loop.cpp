/*
 * Runs the program as a chain of steps, each returning the next, until one tests false. A failure
 * goes to errorTrap as a ProgramError, and the loop carries on with the step it returns.
 */
#include "app/program_loop.h"

#include <new>

#include "app/session.h"
#include "app/steps.h"

namespace tav {

void runProgram(Platform& platform) {
    Session session(platform);
    Step next{runStartup, stepStartup};
    for (;;) {
        try {
            while (next) {
                session.runningStep = next.number;
                next = next.run(session);
            }
            return;
        } catch (ProgramError& failure) {
            // A step number already set is kept; 0 means none was given.
            if (failure.stepNumber == 0) failure.stepNumber = session.runningStep;
            session.runningStep = stepErrorTrap;
            next = errorTrap(session, failure);
        } catch (const std::bad_alloc&) {
            ProgramError failure(err::outOfMemory, 0, "out of memory");
            failure.stepNumber = session.runningStep;
            next = errorTrap(session, failure);
        }
    }
}

}  // namespace tav
