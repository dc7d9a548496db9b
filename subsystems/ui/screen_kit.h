#pragma once
// The screen kit: every screen is drawn with these operations. Colours are
// global state in the pen; a highlighted item is its text written again on
// the highlight background.
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"
#include "platform/text_screen.h"
#include "subsystems/ui/key_bursts.h"

namespace tav {

struct ColorScheme {
    int normalForeground = 14;
    int normalBackground = 1;
    int highlightBackground = 5;
    int alertForeground = 15;  // the alert boxes: bright white on red, whatever the display
    int alertBackground = 4;
    int blinkOffset = 16;
    int cursorStartLine = 6;
    int cursorEndLine = 7;
    bool monochrome = false;
};

struct ScreenPen {
    int foreground = 7;  // 0..31; 16 and more blink
    int background = 0;  // 0..7
    int border = 0;      // 0..15
};

// background x 16 + (foreground mod 16), plus 80h when foreground is 16 or more.
uint8_t attributeFor(int foreground, int background);

// The monochrome rule of applyPen, on its own so that it can be checked.
void mapPenForMonochrome(ScreenPen& pen, const ColorScheme& scheme);

namespace box {
inline constexpr char topLeft = '\xC9', topRight = '\xBB', bottomLeft = '\xC8', bottomRight = '\xBC',
                      horizontal = '\xCD', vertical = '\xBA', downArrow = '\x19';
inline constexpr char singleTopLeft = '\xDA', singleTopRight = '\xBF', singleBottomLeft = '\xC0',
                      singleBottomRight = '\xD9', singleHorizontal = '\xC4', singleVertical = '\xB3';
}  // namespace box

class ScreenKit {
public:
    explicit ScreenKit(Platform& platform);

    ColorScheme colors;
    ScreenPen pen;

    // Pen and colours
    void applyPen();
    void useNormalColors();
    void useHighlightColors();
    void setPen(int foreground, int background);  // both fields, then applyPen
    uint8_t currentAttribute() const { return attribute_; }

    // Output
    void printAt(int row, int column, std::string_view text);
    void printHighlighted(int row, int column, std::string_view text);
    void clearScreen();
    void blankRows(int firstRow, int lastRow);  // 78 blanks from column 2, current pen
    void drawScreenFrame();
    void drawMenuHeader();
    void clearWorkArea();
    void drawMenuBox(int menuBoxRow);
    void showSubmenuArrow(int menuBoxRow);
    void hideSubmenuArrow(int menuBoxRow);
    void drawFieldBox(int middleRow, int leftColumn, int innerWidth);
    void drawBlinkingFieldBox(int middleRow, int leftColumn, int innerWidth);
    // A single-line box around rows top..bottom, columns left..right.
    void drawSingleLineBox(int top, int left, int bottom, int right);

    // Cursor
    void hideCursor();
    void showCursor();
    void setCursorShape(int startLine, int endLine);
    void placeCursor(int row, int column);
    int cursorColumn() const;
    uint8_t readScreenChar(int row, int column) const;

    // Sound
    void playAlertSound();

    // Keys
    KeyEvent pollKey();
    KeyEvent waitKey();
    bool keyWaiting();
    void flushKeyboard();
    // The same, with the time each key arrived (key_bursts.h).
    TimedKey pollTimedKey();
    TimedKey waitTimedKey();
    // Waits for a key, then takes the keys that go on its burst, up to and
    // including an Enter (which ends a scan); a key typed by hand comes alone.
    std::vector<TimedKey> waitKeyBurst();
    // Waits for a key and, when it begins a scan (a burst ended by Enter),
    // drops the rest of it, so that a scan that answers "press any key"
    // leaves nothing behind. Other keys stay for the next read.
    KeyEvent waitKeyDroppingBurst();
    // Keys taken but not used go back, to be read before any other.
    void putBack(std::span<const TimedKey> keys);
    // Reads the keys typed so far and takes the first Escape among them:
    // true when there was one. The other keys stay, in order, for the next
    // key loop (a scanner may type the next code while a run prints).
    bool takeEscape();

    // Time: whole ticks of the 18.2065 Hz system timer.
    void waitTicks(int ticks);

    Platform& platform() { return platform_; }
    TextScreen& screen() { return platform_.screen(); }

private:
    Platform& platform_;
    uint8_t attribute_ = 0x07;
    double soundQueueEndMs_ = 0;     // when the last queued tone and its silence end
    std::deque<TimedKey> heldKeys_;  // read by takeEscape or put back, not yet taken
};

// Alert sound timing, in units of 2048 / 1,193,182 s.
namespace alert {
inline constexpr double unitMs = 2048.0 * 1000.0 / 1193182.0;
inline constexpr int soundingUnits = 63;
inline constexpr int silentUnits = 9;
inline constexpr double firstHz = 1193182.0 / 1903.0;
inline constexpr double secondHz = 1193182.0 / 4519.0;
}  // namespace alert

inline constexpr double ticksPerSecond = 18.2065;

}  // namespace tav
