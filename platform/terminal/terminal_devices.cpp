#include "platform/terminal/terminal_devices.h"

namespace tav {

KeyEvent TerminalKeyboard::pollKey() {
    terminal_.present();
    terminal_.readInput();
    return terminal_.keys().take();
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

void TerminalSpeaker::tone(double frequencyHz, double startMs, double) {
    if (frequencyHz <= 0 || startMs < lastBellToneMs_ + bellSpacingMs) return;
    lastBellToneMs_ = startMs;
    terminal_.beep();
}

}  // namespace tav
