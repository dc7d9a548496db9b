/*
 * Gathers the environment's hints about the terminal into a TerminalKind, from which a separate
 * test, reading no variables itself, decides whether the resize request may be sent.
 */
#include "platform/terminal/window_size_request.h"

#include <cstdlib>
#include <string_view>

namespace tav {

namespace {

// A variable set to an empty string counts as not set.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool startsWithAny(std::string_view type, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view prefix : prefixes) {
        if (type.substr(0, prefix.size()) == prefix) return true;
    }
    return false;
}

}  // namespace

TerminalKind terminalKindFromEnvironment(bool xtermOperations) {
    TerminalKind kind;
    const char* type = std::getenv("TERM");
    kind.type = type ? type : "";
    kind.xtermOperations = xtermOperations;
    kind.xterm = isSet("XTERM_VERSION");
    kind.vte = isSet("VTE_VERSION");
    kind.konsole = isSet("KONSOLE_VERSION");
    kind.multiplexer = isSet("TMUX") || isSet("STY");
    return kind;
}

bool takesWindowSizeRequests(const TerminalKind& kind) {
    // The refusals come first: a shell inside tmux or screen can inherit the outer terminal's
    // variables, which would otherwise be accepted below.
    if (kind.multiplexer || startsWithAny(kind.type, {"screen", "tmux"})) return false;
    if (kind.type == "linux" || startsWithAny(kind.type, {"linux-"})) return false;  // the Linux console
    if (kind.xterm || kind.vte || kind.konsole) return true;
    return kind.xtermOperations || startsWithAny(kind.type, {"xterm", "vte", "gnome", "konsole"});
}

std::string windowSizeRequest(int rows, int columns) {
    // For 25 rows and 80 columns this gives ESC [8;25;80t.
    return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

}  // namespace tav
