#include "platform/terminal/terminal_type.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>  // its capability macros stay inside this file

namespace tav {

TerminalTypeFacts lookUpTerminalType(const char* type, int fd) {
    TerminalTypeFacts facts;
    int result = 0;
    if (setupterm(type, fd, &result) != OK) return facts;
    facts.known = true;
    // tigetstr answers NULL for an absent and (char*)-1 for an unknown capability.
    const char* cup = tigetstr("cup");
    facts.placesCursor = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != '\0';
    facts.xtermOperations = tigetflag("XT") > 0;
    del_curterm(cur_term);
    return facts;
}

}  // namespace tav
