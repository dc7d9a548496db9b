/*
 * Drives the program as a loop over steps, where each step returns its successor and an exception
 * is turned into the step that the error trap chooses.
 */
#include "program/program_loop.h"

#include <new>

#include "program/startup.h"
#include "screens/session.h"
#include "screens/steps.h"

namespace tav {

namespace {
Step trapUnexpected(Session& session, int errorNumber, const char* what) {
    // The failing step's number is saved here before runningStep is overwritten with the trap's
    // own.
    ProgramError failure(errorNumber, pos::unexpectedFailure, what);
    failure.stepNumber = session.runningStep;
    session.runningStep = stepErrorTrap;
    return errorTrap(session, failure);
}
}  // namespace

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
            // A nonzero number set where the error was thrown is kept; 0 is filled in with the
            // step that was running.
            if (failure.stepNumber == 0) failure.stepNumber = session.runningStep;
            session.runningStep = stepErrorTrap;
            // This call is outside the try block, so an exception from the trap itself leaves
            // runProgram.
            next = errorTrap(session, failure);
        } catch (const std::bad_alloc&) {
            next = trapUnexpected(session, err::outOfMemory, "out of memory");
        } catch (const std::exception& e) {
            // Any other failure also ends through the trap's screen.
            next = trapUnexpected(session, err::illegalFunctionCall, e.what());
        }
    }
}

}  // namespace tav
