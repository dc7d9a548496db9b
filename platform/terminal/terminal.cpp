#include "platform/terminal/terminal.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

#include "platform/cp437.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminal_type.h"
#include "platform/terminal/window_size_request.h"

namespace tav {

namespace {

// A terminfo string, or nothing where the entry lacks it (tigetstr answers
// NULL for an absent and (char*)-1 for an unknown capability).
std::string capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    // Without its padding ($<50> in vt100's clear): the bytes are written as
    // they are, not through tputs, and no terminal here needs the delay.
    std::string bytes = value;
    for (size_t at = bytes.find("$<"); at != std::string::npos; at = bytes.find("$<", at)) {
        const size_t end = bytes.find('>', at);
        if (end == std::string::npos) break;
        bytes.erase(at, end + 1 - at);
    }
    return bytes;
}

bool isUtf8Locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// DECSCUSR: 1 blinking block, 3 blinking underline. The PC cursor blinks; a
// cursor covering half the character cell or more is a block.
int cursorStyleFor(int startLine, int endLine) {
    const int cellHeight = (startLine > 7 || endLine > 7) ? 14 : 8;
    const int height = endLine - startLine + 1;
    return height * 2 >= cellHeight ? 1 : 3;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

Terminal::Terminal(const TextScreen& screen) : screen_(screen) {
    if (!std::setlocale(LC_ALL, "") || !isUtf8Locale()) {
        const char* codeset = nl_langinfo(CODESET);
        throw TerminalUnavailable(std::string("the program needs a UTF-8 locale to show its characters, and the "
                                              "locale here uses ") +
                                  (codeset ? codeset : "an unknown character set") +
                                  "; set LANG or LC_ALL to one, for example LANG=C.UTF-8");
    }
    const char* type = std::getenv("TERM");
    if (!type || !*type) throw TerminalUnavailable("TERM is not set, so the type of terminal is unknown");

    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        throw TerminalUnavailable(std::string("the program must run in a terminal (/dev/tty: ") + std::strerror(errno) +
                                  ")");
    }
    if (tcgetattr(fd_, &original_) != 0) {
        ::close(fd_);
        throw TerminalUnavailable("the program must run in a terminal (/dev/tty is none)");
    }
    file_ = fdopen(fd_, "r+");
    if (!file_) {
        ::close(fd_);
        throw TerminalUnavailable("the terminal cannot be opened");
    }

    const TerminalTypeFacts facts = lookUpTerminalType(type, fd_);
    if (!facts.known || !facts.placesCursor) {
        std::fclose(file_);
        throw TerminalUnavailable(
            std::string("the terminal type \"") + type + "\" (TERM) " +
            (facts.known ? "cannot place the cursor, which the screen needs" : "is unknown here") +
            "; try TERM=xterm-256color");
    }
    terminalSignals::install();  // before ncurses, which then leaves these signals alone
    askForFullSize(terminalKindFromEnvironment(facts.xtermOperations));
    use_env(TRUE);
    use_tioctl(TRUE);
    curses_ = newterm(type, file_, file_);
    if (!curses_) {
        std::fclose(file_);
        throw TerminalUnavailable("the terminal cannot be set up");
    }
    set_term(curses_);
    colours_ = std::max(0, tigetnum("colors"));
    cursorShapeCap_ = capability("Ss");
    cursorResetCap_ = capability("Se");
    // The cleared screen left at the end: the program's own screen on a
    // terminal that goes back from an alternate one, the only one elsewhere.
    clearCap_ = capability("clear");
    if (clearCap_.empty()) clearCap_ = "\x1b[H\x1b[2J";
    clearCap_.insert(0, capability("sgr0"));  // blank in the terminal's own colours
    alternateScreen_ = !capability("rmcup").empty();

    // Each code's glyph; one the C library would not draw one cell wide
    // becomes a question mark rather than pushing the row out of line.
    glyphs_.resize(256);
    for (int code = 0; code < 256; ++code) {
        wchar_t g = static_cast<wchar_t>(cp437::toUnicode(static_cast<uint8_t>(code)));
        if (code == 0) g = L' ';
        if (wcwidth(g) != 1) g = L'?';
        glyphs_[code] = g;
    }
    shown_.assign(static_cast<size_t>(neededRows * neededColumns), Cell{});

    setLineModes();
    buildRestoreBytes();
    active_ = true;
    checkSize();
}

Terminal::~Terminal() {
    release();
    if (curses_) delscreen(curses_);
    if (file_) std::fclose(file_);
}

bool Terminal::windowSize(int& rows, int& columns) const {
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

void Terminal::askForFullSize(const TerminalKind& kind) {
    int rows = 0, columns = 0;
    if (!windowSize(rows, columns) || (rows >= neededRows && columns >= neededColumns)) return;
    if (!takesWindowSizeRequests(kind)) return;
    writeAll(fd_, windowSizeRequest(std::max(rows, neededRows), std::max(columns, neededColumns)));
    // The answer is a resize (SIGWINCH), or nothing at all from a terminal
    // that ignores the request; the enlarge request then follows as usual.
    const double deadline = nowMs() + windowRequestWaitMs;
    int nowRows = rows, nowColumns = columns;
    for (;;) {
        if (windowSize(nowRows, nowColumns) && nowRows >= neededRows && nowColumns >= neededColumns) break;
        const double left = deadline - nowMs();
        if (left <= 0) return;
        pollfd p{terminalSignals::wakeFd(), POLLIN, 0};
        ::poll(&p, p.fd >= 0 ? 1 : 0, static_cast<int>(std::ceil(std::min(left, 20.0))));
        terminalSignals::takeResize();
    }
    windowRestore_ = windowSizeRequest(rows, columns);
    grownRows_ = nowRows;
    grownColumns_ = nowColumns;
}

void Terminal::setLineModes() {
    raw();
    noecho();
    nonl();
    typeahead(-1);  // ncurses never reads the terminal
    // Ctrl+C stays the interrupt key (so that it works even while a printer
    // blocks); Ctrl+Z and Ctrl+\ are switched off; CR arrives as CR.
    termios modes{};
    if (tcgetattr(fd_, &modes) == 0) {
        modes.c_lflag |= ISIG;
        modes.c_cc[VQUIT] = _POSIX_VDISABLE;
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
        if (modes.c_cc[VINTR] == _POSIX_VDISABLE) modes.c_cc[VINTR] = 3;
        modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &modes);
    }
    def_prog_mode();
}

void Terminal::buildRestoreBytes() {
    // CAN first ends any sequence that a signal interrupted half-written.
    std::string bytes = "\x18";
    bytes += capability("sgr0");
    bytes += capability("cnorm");
    if (shapeSent_) bytes += cursorResetCap_;
    bytes += clearCap_;
    bytes += capability("rmcup");
    bytes += windowRestore_;
    terminalSignals::arm(fd_, original_, bytes);
}

void Terminal::usePalette(CellPalette palette) {
    palette_ = palette;
    if (palette_ == CellPalette::sixteen || palette_ == CellPalette::eight) initColours();
    fullRedraw_ = true;
}

void Terminal::initColours() {
    if (coloursStarted_) return;
    if (!has_colors() || start_color() == ERR) {
        palette_ = CellPalette::colourless;
        return;
    }
    coloursStarted_ = true;
    use_default_colors();
    if (palette_ == CellPalette::sixteen && (COLORS < 16 || COLOR_PAIRS < 129)) palette_ = CellPalette::eight;
    const int foregrounds = palette_ == CellPalette::sixteen ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < foregrounds; ++fg) {
            const int pair = pairFor(CellStyle{fg, bg});
            if (pair > 0) init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
        }
    }
}

int Terminal::pairFor(const CellStyle& style) const {
    if (style.foreground < 0 || style.background < 0) return 0;
    if (palette_ == CellPalette::sixteen) return 1 + style.background * 16 + style.foreground;
    const int n = style.background * 8 + (style.foreground & 7);
    if (COLOR_PAIRS > 64) return 1 + n;
    return n;  // 64 pairs: pair 0 is the terminal's own; black on black is drawn as a blank on black
}

void Terminal::checkSize() {
    int rows = LINES, columns = COLS;
    windowSize(rows, columns);
    if (rows != LINES || columns != COLS) resize_term(rows, columns);
    if (!windowRestore_.empty() && (rows != grownRows_ || columns != grownColumns_)) {
        windowRestore_.clear();  // resized since: the size is the user's now
        if (active_) buildRestoreBytes();
    }
    if (rows != rows_ || columns != columns_) {
        rows_ = rows;
        columns_ = columns;
        fullRedraw_ = true;
    }
    tooSmall_ = rows_ < neededRows || columns_ < neededColumns;
}

void Terminal::showRequest() {
    const std::string text = "Please enlarge the terminal to " + std::to_string(neededColumns) + " x " +
                             std::to_string(neededRows) + " (now " + std::to_string(columns_) + " x " +
                             std::to_string(rows_) + ").";
    werase(stdscr);
    wattrset(stdscr, A_NORMAL);
    mvwaddnstr(stdscr, 0, 0, text.c_str(), columns_);
    // The remedies, word-wrapped to the width below it.
    int row = 1, column = 0;
    std::string_view words = remediesText;
    while (!words.empty() && row < rows_) {
        const size_t end = std::min(words.find(' '), words.size());
        const std::string_view word = words.substr(0, end);
        words.remove_prefix(std::min(end + 1, words.size()));
        if (column > 0 && column + 1 + static_cast<int>(word.size()) > columns_) {
            ++row;
            column = 0;
            if (row >= rows_) break;
        }
        if (column > 0) ++column;
        mvwaddnstr(stdscr, row, column, word.data(), std::min(static_cast<int>(word.size()), columns_ - column));
        column += static_cast<int>(word.size());
    }
    curs_set(0);
    shownCursorVisible_ = -1;
    wnoutrefresh(stdscr);
    doupdate();
}

void Terminal::present() {
    if (!active_) return;
    if (terminalSignals::takeResize()) onResize();
    if (tooSmall_) {
        if (fullRedraw_) {
            clearok(curscr, TRUE);
            showRequest();
            fullRedraw_ = false;
            shownRevision_ = 0;
            keys_.clear();
        }
        return;
    }
    const bool full = fullRedraw_;
    if (!full && screen_.revision() == shownRevision_) return;
    if (full) {
        werase(stdscr);
        clearok(curscr, TRUE);
    }

    cchar_t run[neededColumns];
    for (int r = 0; r < neededRows; ++r) {
        int c = 0;
        while (c < neededColumns) {
            const auto index = [&](int column) { return static_cast<size_t>(r * neededColumns + column); };
            const auto changed = [&](int column) {
                return full || screen_.cell(r + 1, column + 1) != shown_[index(column)];
            };
            if (!changed(c)) {
                ++c;
                continue;
            }
            const int first = c;
            int n = 0;
            while (c < neededColumns && changed(c)) {
                const Cell cell = screen_.cell(r + 1, c + 1);
                shown_[index(c)] = cell;
                const CellStyle style = styleFor(cell.attribute, palette_);
                attr_t attrs = A_NORMAL;
                if (style.bold) attrs |= A_BOLD;
                if (style.blink) attrs |= A_BLINK;
                if (style.reverse) attrs |= A_REVERSE;
                if (style.underline) attrs |= A_UNDERLINE;
                int pair = pairFor(style);
                wchar_t glyph[2] = {glyphs_[cell.character], 0};
                if (style.invisible) glyph[0] = L' ';
                if (palette_ == CellPalette::eight && pair == 0 && style.foreground >= 0) {
                    // Black on black with only 64 pairs: a blank on the black of white-on-black.
                    glyph[0] = L' ';
                    pair = pairFor(CellStyle{7, 0});
                    attrs &= ~static_cast<attr_t>(A_BOLD);
                }
                setcchar(&run[n++], glyph, attrs, static_cast<short>(pair), nullptr);
                ++c;
            }
            // Writing a run moves no cursor and never scrolls, also not at the last cell.
            mvwadd_wchnstr(stdscr, r, first, run, n);
        }
    }
    shownRevision_ = screen_.revision();
    fullRedraw_ = false;
    presentCursor();
    wnoutrefresh(stdscr);
    doupdate();
    if (!shapeToSend_.empty()) {
        writeAll(fd_, shapeToSend_);
        shapeToSend_.clear();
    }
}

void Terminal::presentCursor() {
    const bool visible = screen_.cursorVisible();
    wmove(stdscr, screen_.cursorRow() - 1, std::min(screen_.cursorColumn(), neededColumns) - 1);
    if (static_cast<int>(visible) != shownCursorVisible_) {
        curs_set(visible ? 1 : 0);
        shownCursorVisible_ = visible ? 1 : 0;
    }
    if (visible && !cursorShapeCap_.empty()) {
        const int style = cursorStyleFor(screen_.cursorStartLine(), screen_.cursorEndLine());
        if (style != shownCursorShape_) {
            // Written by hand after the update: putp() would go through stdout.
            shapeToSend_ = tparm(cursorShapeCap_.c_str(), style);
            shownCursorShape_ = style;
            if (!shapeSent_) {
                shapeSent_ = true;
                buildRestoreBytes();  // from now on a way out resets the shape
            }
        }
    }
}

void Terminal::onResize() {
    // Keys typed at the request to enlarge the terminal are dropped, also
    // those still unread when it has grown.
    const bool wasTooSmall = tooSmall_;
    if (wasTooSmall) readAvailable();
    checkSize();
    if (wasTooSmall && !tooSmall_) keys_.clear();
}

void Terminal::readInput() {
    if (!active_) return;
    if (terminalSignals::takeResize()) onResize();
    readAvailable();
}

void Terminal::readAvailable() {
    char buffer[4096];
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        if (!(p.revents & POLLIN)) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) endBy(SIGHUP);
            break;
        }
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) endBy(SIGHUP);  // the terminal has gone
        keys_.feed(std::string_view(buffer, static_cast<size_t>(n)), nowMs());
        if (static_cast<size_t>(n) < sizeof buffer) break;
    }
    keys_.advance(nowMs());
    if (keys_.interruptRequested()) endBy(SIGINT);
    if (tooSmall_) {
        // At the enlarge request only Escape counts: it ends the program
        // as quitting does, with status 0 (Ctrl+C ends it as an interrupt).
        // A lone Escape stays pending until its time is up.
        while (keys_.keyWaiting())
            if (keys_.take().isCharacter(key::escape)) endNormally();
    }
}

void Terminal::waitForActivity(std::optional<double> deadlineMs) {
    int timeout = -1;
    if (deadlineMs) timeout = std::max(0, static_cast<int>(std::ceil(*deadlineMs - nowMs())));
    pollfd p[2] = {{fd_, POLLIN, 0}, {terminalSignals::wakeFd(), POLLIN, 0}};
    ::poll(p, p[1].fd >= 0 ? 2 : 1, timeout);
}

void Terminal::sleepUntil(double whenMs) {
    present();
    for (;;) {
        const double left = whenMs - nowMs();
        if (left <= 0) return;
        // Bytes that come meanwhile are read as they come, so that their
        // keys keep the time they arrived (a scanner's burst is told by it).
        pollfd p[2] = {{terminalSignals::wakeFd(), POLLIN, 0}, {active_ ? fd_ : -1, POLLIN, 0}};
        if (p[0].fd < 0) {
            const timespec pause{static_cast<time_t>(left / 1000), static_cast<long>(std::fmod(left, 1000.0) * 1e6)};
            nanosleep(&pause, nullptr);
            continue;
        }
        if (::poll(p, 2, static_cast<int>(std::ceil(left))) <= 0) continue;
        if (p[1].revents) readAvailable();
        if (p[0].revents) present();
    }
}

void Terminal::beep() {
    if (active_) ::beep();
}

void Terminal::release() {
    if (!active_) return;
    active_ = false;
    terminalSignals::disarm();
    if (shapeSent_) writeAll(fd_, cursorResetCap_);
    curs_set(1);
    // Cleared before leaving an alternate screen (one the terminal may not
    // really have), and again after it where there is none, so that the
    // shell's prompt starts at the top of an empty screen.
    writeAll(fd_, clearCap_);
    endwin();
    if (!alternateScreen_) writeAll(fd_, clearCap_);
    writeAll(fd_, windowRestore_);
    windowRestore_.clear();
    tcsetattr(fd_, TCSADRAIN, &original_);
    shownCursorVisible_ = -1;
    shownCursorShape_ = -1;
    shapeSent_ = false;
}

void Terminal::take() {
    if (active_) return;
    reset_prog_mode();
    buildRestoreBytes();
    active_ = true;
    fullRedraw_ = true;
    checkSize();
    present();
}

double Terminal::nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

void Terminal::endNormally() {
    release();
    std::exit(0);
}

void Terminal::endBy(int signal) {
    release();
    terminalSignals::dieBy(signal);
}

}  // namespace tav
