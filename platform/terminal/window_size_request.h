#pragma once
// Asking the terminal to grow its window. Most desktop terminals open at
// 80 x 24, one row short; xterm and the terminals that follow it (VTE-based
// ones such as GNOME Terminal, konsole) resize their window when the program
// sends xterm's window-manipulation request CSI 8 ; rows ; columns t. The
// Linux console has no window, and tmux and screen ignore or mishandle the
// request, so it is never sent there.
#include <string>

namespace tav {

struct TerminalKind {
    std::string type;              // TERM
    bool xtermOperations = false;  // the terminfo entry takes xterm's window operations (XT)
    bool xterm = false;            // XTERM_VERSION is set
    bool vte = false;              // VTE_VERSION is set
    bool konsole = false;          // KONSOLE_VERSION is set
    bool multiplexer = false;      // TMUX or STY is set: inside tmux or screen
};

// The kind of terminal the environment names (TERM and the variables above).
TerminalKind terminalKindFromEnvironment(bool xtermOperations);

bool takesWindowSizeRequests(const TerminalKind& kind);

// The request for a window of `rows` x `columns` cells.
std::string windowSizeRequest(int rows, int columns);

}  // namespace tav
