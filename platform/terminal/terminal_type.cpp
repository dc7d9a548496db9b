#include "platform/terminal/terminal_type.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>  // its capability macros stay inside this file

namespace tav {

bool terminalTypeKnown(const char* type, int fd) {
    int result = 0;
    if (setupterm(type, fd, &result) != OK) return false;
    del_curterm(cur_term);
    return true;
}

}  // namespace tav
