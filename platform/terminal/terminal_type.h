#pragma once

namespace tav {

// What the terminfo database says of a terminal type. Asked before the
// screen is set up, because a failed set-up cannot be undone cleanly.
struct TerminalTypeFacts {
    bool known = false;            // the database has the type
    bool placesCursor = false;     // it can move the cursor to any cell (cup)
    bool xtermOperations = false;  // it takes xterm's title and window operations (XT)
};

TerminalTypeFacts lookUpTerminalType(const char* type, int fd);

}  // namespace tav
