#pragma once
// Signals while the program has the terminal.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT give the terminal back at once (a
// fixed byte string and the saved line settings, all async-signal-safe) and
// then end the process by the same signal, so that a parent sees why it
// ended. SIGABRT, SIGSEGV, SIGBUS, SIGFPE and SIGILL do the same and then
// pass on to whatever handled them before (a sanitizer's report, or the
// default action). SIGWINCH only wakes the program through a pipe.
#include <string>

#include <termios.h>

namespace tav::terminal_signals {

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

// Ends the process by `signal` with its default action (after restoreNow()).
[[noreturn]] void dieBy(int signal);

}  // namespace tav::terminal_signals
