/*
 * Checks which terminals are sent a request to resize their window, and the exact bytes of that
 * request. The decision rests on the TERM name together with flags for other signs of the
 * terminal, and the table sets these against each other.
 */
#include "platform/terminal/window_size_request.h"

#include <gtest/gtest.h>

#include <vector>

namespace tav {
namespace {

struct Case {
    const char* what;
    TerminalKind kind;
    bool asked;
};

TEST(WindowSizeRequest, WhichTerminalsAreAsked) {
    // The last flag overrules the others: the row with an xterm name inside tmux or screen has the
    // first three set as well and is still not asked. A name can be enough by itself, as with
    // vte-256color, and a flag can make up for a name, as with rxvt.
    const std::vector<Case> cases = {
        {"xterm", {"xterm-256color", true, true, false, false, false}, true},
        {"an xterm-like entry, no version variable (ssh)", {"xterm-256color", true, false, false, false, false}, true},
        {"a VTE-based terminal", {"xterm-256color", true, false, true, false, false}, true},
        {"konsole", {"konsole-256color", false, false, false, true, false}, true},
        {"a VTE type whose entry lacks XT", {"vte-256color", false, false, false, false, false}, true},
        {"xterm running under another TERM", {"rxvt", false, true, false, false, false}, true},
        {"tmux by TERM", {"tmux-256color", false, false, false, false, false}, false},
        {"screen by TERM", {"screen", false, false, false, false, false}, false},
        {"screen-256color by TERM", {"screen-256color", false, false, false, false, false}, false},
        {"inside tmux or screen with an xterm TERM", {"xterm-256color", true, true, true, false, true}, false},
        {"the Linux console", {"linux", false, false, false, false, false}, false},
        {"the Linux console, a variant", {"linux-16color", false, false, false, false, false}, false},
        {"a VT100", {"vt100", false, false, false, false, false}, false},
        {"rxvt without xterm", {"rxvt-unicode-256color", false, false, false, false, false}, false},
        {"no TERM", {"", false, false, false, false, false}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(takesWindowSizeRequests(c.kind), c.asked) << c.what;
}

TEST(WindowSizeRequest, TheRequestNamesRowsThenColumns) {
    // Swapped numbers would ask for 80 rows of 25 columns.
    EXPECT_EQ(windowSizeRequest(25, 80), "\x1b[8;25;80t");
    EXPECT_EQ(windowSizeRequest(30, 132), "\x1b[8;30;132t");
}

}  // namespace
}  // namespace tav
