/*
 * Gives the screens their drawing, sound and key input on top of the platform devices. Drawing
 * goes through a pen: its colours become attribute_ in applyPen, and printAt and clearScreen use
 * that attribute. Key input goes through heldKeys_, a queue of keys already taken from the
 * keyboard but not yet used. Held keys are older than those still in the keyboard, so they are
 * handed out first, and reading the keyboard directly elsewhere would break the typing order.
 */
#include "subsystems/ui/screen_kit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tav {

// The foreground takes the low four bits, the background the next three, and bit 7 is blinking,
// asked for by foregrounds from 16 up. Foreground 30 on background 1 gives 16 + 14 = 1Eh, and 9Eh
// with the blink bit.
uint8_t attributeFor(int foreground, int background) {
    int attr = (background & 7) * 16 + (foreground % 16);
    if (foreground >= 16) attr |= 0x80;
    return static_cast<uint8_t>(attr);
}

// Overwrites the pen, so its colour numbers are lost. A blinking foreground becomes 26, which is
// still 16 or more and so keeps blinking when mapped again.
void mapPenForMonochrome(ScreenPen& pen, const ColorScheme& scheme) {
    pen.foreground = pen.foreground >= 16 ? 26 : 0;
    if (pen.background == scheme.highlightBackground || pen.background == scheme.alertBackground) {
        pen.background = 7;
    } else {
        pen.background = 1;
    }
    pen.border = 1;
}

ScreenKit::ScreenKit(Platform& platform) : platform_(platform) {}

// A changed pen has no effect on printing until this has run.
void ScreenKit::applyPen() {
    if (colors.monochrome) mapPenForMonochrome(pen, colors);
    attribute_ = attributeFor(pen.foreground, pen.background);
    screen().setBorder(pen.border);
}

void ScreenKit::useNormalColors() {
    pen.background = colors.normalBackground;
    applyPen();
}

void ScreenKit::useHighlightColors() {
    pen.background = colors.highlightBackground;
    applyPen();
}

void ScreenKit::setPen(int foreground, int background) {
    pen.foreground = foreground;
    pen.background = background;
    applyPen();
}

void ScreenKit::printAt(int row, int column, std::string_view text) { screen().write(row, column, text, attribute_); }

// Ends on the normal background, not on the one in use before the call.
void ScreenKit::printHighlighted(int row, int column, std::string_view text) {
    useHighlightColors();
    printAt(row, column, text);
    useNormalColors();
}

void ScreenKit::clearScreen() { screen().clear(attribute_); }

void ScreenKit::blankRows(int firstRow, int lastRow) {
    // 78 blanks from column 2 leave the frame in columns 1 and 80 standing.
    const std::string blanks(78, ' ');
    for (int r = firstRow; r <= lastRow; ++r) printAt(r, 2, blanks);
}

void ScreenKit::drawScreenFrame() {
    const std::string line(78, box::horizontal);
    printAt(1, 1, std::string(1, box::topLeft) + line + box::topRight);
    for (int r = 2; r <= 24; ++r) {
        printAt(r, 1, std::string(1, box::vertical));
        printAt(r, 80, std::string(1, box::vertical));
    }
    printAt(25, 1, std::string(1, box::bottomLeft) + line + box::bottomRight);
}

void ScreenKit::drawMenuHeader() {
    printAt(3, 18, "\xB3\xB3\xDD\xDD\xB3          D I Z O V I Z E          \xB3\xB3\xDD\xDD\xB3");
    printAt(5, 15, "Highlight your selection, then press the [Enter] key.");
    printAt(7, 18, "Press the [Escape] key to change your selection.");
    useHighlightColors();
    // Printed over the same words in the lines above, so the columns must match: 41 characters
    // precede "[Enter]", and 15 + 41 = 56. A changed text needs new columns here.
    printAt(5, 56, "[Enter]");
    printAt(7, 28, "[Escape]");
    useNormalColors();
}

void ScreenKit::clearWorkArea() {
    useNormalColors();
    blankRows(4, 24);
}

void ScreenKit::drawMenuBox(int r) {
    const std::string line(74, box::horizontal);
    printAt(r, 3, std::string(1, box::topLeft) + line + box::topRight);
    printAt(r + 1, 3, std::string(1, box::vertical));
    printAt(r + 1, 78, std::string(1, box::vertical));
    printAt(r + 2, 3, std::string(1, box::bottomLeft) + line + box::bottomRight);
}

void ScreenKit::showSubmenuArrow(int r) {
    hideCursor();
    printAt(r - 1, 40, std::string(1, box::downArrow));
}

void ScreenKit::hideSubmenuArrow(int r) {
    hideCursor();
    printAt(r - 1, 40, " ");
}

// r is the row of the field itself and c the column of the left border. With c = 10 and w = 50 the
// field covers columns 11 to 60, and the right border stands in 61.
void ScreenKit::drawFieldBox(int r, int c, int w) {
    const std::string line(static_cast<size_t>(w), box::horizontal);
    printAt(r - 1, c, std::string(1, box::topLeft) + line + box::topRight);
    printAt(r, c, std::string(1, box::vertical));
    printAt(r, c + w + 1, std::string(1, box::vertical));
    printAt(r + 1, c, std::string(1, box::bottomLeft) + line + box::bottomRight);
}

void ScreenKit::drawBlinkingFieldBox(int r, int c, int w) {
    drawFieldBox(r, c, w);
    pen.foreground = colors.normalForeground + colors.blinkOffset;
    pen.background = colors.normalBackground;
    applyPen();
    drawFieldBox(r, c, w);
    // Only the foreground is put back, as the background was already set to normal for the
    // blinking box.
    pen.foreground = colors.normalForeground;
    applyPen();
}

void ScreenKit::drawSingleLineBox(int top, int left, int bottom, int right) {
    // right must be greater than left: a negative width would turn into a huge size_t.
    const std::string line(static_cast<size_t>(right - left - 1), box::singleHorizontal);
    printAt(top, left, std::string(1, box::singleTopLeft) + line + box::singleTopRight);
    for (int r = top + 1; r < bottom; ++r) {
        printAt(r, left, std::string(1, box::singleVertical));
        printAt(r, right, std::string(1, box::singleVertical));
    }
    printAt(bottom, left, std::string(1, box::singleBottomLeft) + line + box::singleBottomRight);
}

void ScreenKit::hideCursor() { screen().setCursorVisible(false); }
void ScreenKit::showCursor() { screen().setCursorVisible(true); }
void ScreenKit::setCursorShape(int startLine, int endLine) { screen().setCursorShape(startLine, endLine); }
void ScreenKit::placeCursor(int row, int column) { screen().placeCursor(row, column); }
int ScreenKit::cursorColumn() const { return platform_.screen().cursorColumn(); }
uint8_t ScreenKit::readScreenChar(int row, int column) const { return platform_.screen().cell(row, column).character; }

void ScreenKit::playAlertSound() {
    // Two tones of 72 units, 63 sounding and 9 silent, queued after whatever
    // is still sounding. The call returns when the second tone has at most
    // 10 units left to sound; its tail runs on while the caller continues.
    Clock& clock = platform_.clock();
    const double now = clock.nowMs();
    const double sounding = alert::soundingUnits * alert::unitMs;
    const double silent = alert::silentUnits * alert::unitMs;
    double start = std::max(now, soundQueueEndMs_);
    Speaker& speaker = platform_.speaker();
    speaker.tone(alert::firstHz, start, sounding);
    speaker.tone(0, start + sounding, silent);
    // The second tone starts 72 units after the first. The call therefore returns at unit 72 + 53
    // = 125 of the 144 queued, counted from start.
    const double second = start + sounding + silent;
    speaker.tone(alert::secondHz, second, sounding);
    speaker.tone(0, second + sounding, silent);
    // Includes the closing silence, so a following alert stays separated from this one.
    soundQueueEndMs_ = second + sounding + silent;
    clock.sleepUntilMs(second + (alert::soundingUnits - 10) * alert::unitMs);
}

TimedKey ScreenKit::pollTimedKey() {
    if (!heldKeys_.empty()) {
        const TimedKey key = heldKeys_.front();
        heldKeys_.pop_front();
        return key;
    }
    Keyboard& keyboard = platform_.keyboard();
    const KeyEvent key = keyboard.pollKey();
    if (key.isNone()) return {};
    // The arrival time belongs to the key polled last, so it is fetched before any other poll.
    return {key, keyboard.lastKeyArrivalMs()};
}

KeyEvent ScreenKit::pollKey() { return pollTimedKey().key; }

TimedKey ScreenKit::waitTimedKey() {
    Keyboard& keyboard = platform_.keyboard();
    for (;;) {
        TimedKey key = pollTimedKey();
        if (!key.key.isNone()) return key;
        // Waking without a key is harmless: the loop polls again.
        keyboard.waitForInput();
    }
}

KeyEvent ScreenKit::waitKey() { return waitTimedKey().key; }

// Blocks for the first key, so the result is never empty, then gathers keys for as long as they go
// on its burst. Enter ends it, and so does a key without an arrival time.
std::vector<TimedKey> ScreenKit::waitKeyBurst() {
    std::vector<TimedKey> keys{waitTimedKey()};
    Keyboard& keyboard = platform_.keyboard();
    Clock& clock = platform_.clock();
    while (!keys.back().key.isCharacter(key::enter) && keys.back().arrivalMs) {
        const double until = *keys.back().arrivalMs + burst::keyGapMs;
        TimedKey next = pollTimedKey();
        if (next.key.isNone()) {
            // The clock is looked at only after an empty poll, so a key that arrived in time still
            // counts when the program gets to it late. The limit moves with each key: one that
            // arrived at 100 ms allows the next until 130.
            if (clock.nowMs() >= until) break;
            keyboard.waitForInputUntil(until);
            continue;
        }
        if (!continuesBurst(keys.back().arrivalMs, next.arrivalMs)) {
            // This key opens the next burst. It goes to the front so that it is read before
            // anything else held.
            heldKeys_.push_front(next);
            break;
        }
        keys.push_back(next);
    }
    return keys;
}

// A scan yields its first key and the rest is discarded, so its characters and Enter do not act on
// the screen one by one. For other quick keys only the first is used up, and the rest are put
// back.
KeyEvent ScreenKit::waitKeyDroppingBurst() {
    const std::vector<TimedKey> keys = waitKeyBurst();
    if (!isScannerBurst(keys)) putBack(std::span(keys).subspan(1));  // keys typed quickly, but no scan
    return keys.front().key;
}

void ScreenKit::putBack(std::span<const TimedKey> keys) {
    // Inserted as a block to keep their order: putting back b and c before a held d gives b, c, d.
    heldKeys_.insert(heldKeys_.begin(), keys.begin(), keys.end());
}

bool ScreenKit::keyWaiting() { return !heldKeys_.empty() || platform_.keyboard().keyWaiting(); }

void ScreenKit::flushKeyboard() {
    // Both places must be emptied, or held keys would survive the flush.
    heldKeys_.clear();
    while (keyWaiting()) pollKey();
}

// Finds an Escape even behind keys typed earlier, without losing them. Waiting keys first move to
// the end of heldKeys_, then the first Escape alone is removed; the others stay in order for later
// reads.
bool ScreenKit::takeEscape() {
    Keyboard& keyboard = platform_.keyboard();
    while (keyboard.keyWaiting()) {
        const KeyEvent key = keyboard.pollKey();
        if (key.isNone()) break;
        heldKeys_.push_back({key, keyboard.lastKeyArrivalMs()});
    }
    for (auto key = heldKeys_.begin(); key != heldKeys_.end(); ++key) {
        if (key->key.isCharacter(key::escape)) {
            // Erasing invalidates the iterator, so the loop must not go on after this.
            heldKeys_.erase(key);
            return true;
        }
    }
    return false;
}

void ScreenKit::waitTicks(int ticks) {
    Clock& clock = platform_.clock();
    // Multiplying by 1000.0 keeps the fraction of a millisecond that integer arithmetic could
    // drop.
    clock.sleepUntilMs(clock.nowMs() + ticks * 1000.0 / ticksPerSecond);
}

}  // namespace tav
