#pragma once
// Taking the printer for a run. When another run holds it, a box says that
// this run waits for that one, and the printer is asked again every fifth
// of a second; Escape gives the wait up without printing.
namespace tav {

class Session;

// True once the run holds the printer; false when the user gave up the wait.
// A printer fault is raised as ever.
bool takePrinterForRun(Session& session);

}  // namespace tav
