/*
 * Serves key requests and tones through a shared Terminal: key calls present the screen, read
 * input and then ask its decoder, and the waits repeat this after each wake-up.
 */
#include "platform/terminal/terminal_devices.h"

#include <algorithm>

namespace tav {

KeyEvent TerminalKeyboard::pollKey() {
    terminal_.present();
    terminal_.readInput();
    const KeyEvent key = terminal_.keys().take();
    if (key.isNone()) {
        lastArrivalMs_.reset();
    } else {
        lastArrivalMs_ = terminal_.keys().takenArrivalMs();
    }
    return key;
}

bool TerminalKeyboard::keyWaiting() {
    terminal_.present();
    terminal_.readInput();
    return terminal_.keys().keyWaiting();
}

void TerminalKeyboard::waitForInput() {
    for (;;) {
        terminal_.present();
        terminal_.readInput();
        if (terminal_.keys().keyWaiting()) return;
        terminal_.waitForActivity(terminal_.keys().deadlineMs());
    }
}

void TerminalKeyboard::waitForInputUntil(double deadlineMs) {
    for (;;) {
        terminal_.present();
        terminal_.readInput();
        // Tested after reading, so even a deadline already past gets one look at the input.
        if (terminal_.keys().keyWaiting() || Terminal::nowMs() >= deadlineMs) return;
        const std::optional<double> pending = terminal_.keys().deadlineMs();
        // With a decoder deadline of 1050 and a caller's of 2000, this wakes by 1050 and looks
        // again.
        terminal_.waitForActivity(pending ? std::min(*pending, deadlineMs) : deadlineMs);
    }
}

void TerminalSpeaker::tone(double frequencyHz, double startMs, double) {
    // Skipped tones leave the mark alone: starts at 0, 100 and 200 ring first and third.
    if (frequencyHz <= 0 || startMs < lastBellToneMs_ + bellSpacingMs) return;
    lastBellToneMs_ = startMs;
    terminal_.beep();
}

}  // namespace tav
