#pragma once
// The terminal the program runs in (ncursesw). It presents the 80 x 25 grid
// of a TextScreen, which stays the truth, and collects the keys the terminal
// sends into a KeyDecoder.
//
// Presenting sends only the cells that changed since the last time (all of
// them after a resize), the cursor's position, visibility and shape. A
// terminal smaller than 80 x 25 shows a request to enlarge it instead (one
// line, and the remedies with the way out); the grid is kept and shown again
// once the terminal is big enough, and keys typed meanwhile are dropped, but
// for Escape, which there ends the program as Ctrl+C does. At start, a
// terminal that takes window-size requests (window_size_request.h) is first
// asked to grow; the size it had is given back at the end, unless the user
// has resized it since.
//
// Input is read from the terminal directly (ncurses only draws): raw mode
// without echo, Ctrl+C left as the interrupt key, Ctrl+Z and Ctrl+\ switched
// off. The terminal is given back on every way out: release() on a normal
// end, and the handlers of terminal_signals.h otherwise; either way the
// screen is cleared first, so that nothing of the program stays where the
// terminal has no alternate screen to go back from.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <termios.h>

#include "platform/terminal/cell_style.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/window_size_request.h"
#include "platform/text_screen.h"

struct screen;  // ncurses' SCREEN

namespace tav {

// The terminal cannot be used; what() is a one-line reason for the user.
class TerminalUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Terminal {
public:
    static constexpr int neededRows = TextScreen::rows;
    static constexpr int neededColumns = TextScreen::columns;
    // How long the start waits for a requested resize.
    static constexpr double windowRequestWaitMs = 500;
    static constexpr const char* remediesText =
        "Start the terminal with 25 rows (for example xterm -geometry 80x25 or gnome-terminal --geometry=80x25) "
        "or resize its window; inside tmux, turn its status line off (tmux set status off) or use 26 rows. "
        "Ctrl+C or Escape quits.";

    // Takes the controlling terminal and shows `screen` on it from then on.
    // Raises TerminalUnavailable when there is no terminal, the locale is not
    // UTF-8 or the terminal type is unknown or cannot place the cursor.
    explicit Terminal(const TextScreen& screen);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Colours the terminal reports (0 when it has none).
    int colours() const { return colours_; }
    // How attributes are shown; call before the first present().
    void usePalette(CellPalette palette);
    CellPalette palette() const { return palette_; }

    void present();
    // Reads whatever the terminal has sent, without waiting.
    void readInput();
    // Blocks until the terminal sends something, a resize is signalled or
    // deadlineMs (on nowMs()) comes.
    void waitForActivity(std::optional<double> deadlineMs);
    // Blocks until whenMs, presenting the screen again after a resize; keys
    // typed meanwhile are read as they come and stay queued.
    void sleepUntil(double whenMs);

    KeyDecoder& keys() { return keys_; }
    bool tooSmall() const { return tooSmall_; }
    void beep();

    // Gives the terminal back as it was found (idempotent); take() takes it again.
    void release();
    void take();
    bool active() const { return active_; }

    static double nowMs();

private:
    bool windowSize(int& rows, int& columns) const;
    void askForFullSize(const TerminalKind& kind);
    void setLineModes();
    void buildRestoreBytes();
    void initColours();
    void checkSize();
    void onResize();
    void readAvailable();
    void showRequest();
    void presentCursor();
    int pairFor(const CellStyle& style) const;
    [[noreturn]] void endBy(int signal);
    // Releases the terminal and ends the program with status 0.
    [[noreturn]] void endNormally();

    const TextScreen& screen_;
    int fd_ = -1;
    std::FILE* file_ = nullptr;
    ::screen* curses_ = nullptr;
    termios original_{};
    bool active_ = false;

    int colours_ = 0;
    bool coloursStarted_ = false;
    CellPalette palette_ = CellPalette::monochrome;
    std::string cursorShapeCap_, cursorResetCap_, clearCap_;
    bool alternateScreen_ = false;  // the terminal type has one (smcup and rmcup)
    std::vector<wchar_t> glyphs_;

    std::string windowRestore_;  // the request that gives the window its old size back
    int grownRows_ = 0, grownColumns_ = 0;
    int rows_ = 0, columns_ = 0;
    bool tooSmall_ = false;
    bool fullRedraw_ = true;
    uint64_t shownRevision_ = 0;
    std::vector<Cell> shown_;
    int shownCursorVisible_ = -1;  // -1: not known
    int shownCursorShape_ = -1;
    bool shapeSent_ = false;
    std::string shapeToSend_;

    KeyDecoder keys_;
};

}  // namespace tav
