#pragma once
// Signals while the program has the terminal.
//
// Every signal whose default action ends the process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, the real-time signals and the
// rest of that list) gives the terminal back at once (a fixed byte string and
// the saved line settings, all async-signal-safe) and then ends the process
// by the same signal, so that a parent sees why it ended. The faults
// (SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) give the
// terminal back too and then end the process by that signal, or pass a fault
// the processor raised on to whatever handled it before (a sanitizer's
// report). SIGPIPE and SIGXFSZ are left to the printer port. SIGWINCH only
// wakes the program through a pipe.
#include <string>

#include <termios.h>

namespace tav::terminalSignals {

// Installs the handlers (once per process; before ncurses, so that ncurses
// keeps its hands off these signals).
void install();

// What a handler writes to give the terminal back, and the line settings it restores.
void arm(int terminalFd, const termios& original, const std::string& restoreBytes);
void disarm();

// Gives the terminal back now, as a handler would (async-signal-safe).
void restoreNow();

// The read end of the wake-up pipe: readable after SIGWINCH.
int wakeFd();
// Empties the pipe; true when a resize was signalled since the last call.
bool takeResize();

// While held (a print run finishing its label), the first ending signal is
// only noted; a second one, or one while nothing is held, ends the process
// as ever. The faults are never held.
void holdEnding(bool hold);
// The signal noted while held; 0: none.
int heldSignal();

// Ends the process by `signal` with its default action (after restoreNow()).
[[noreturn]] void dieBy(int signal);

}  // namespace tav::terminalSignals
