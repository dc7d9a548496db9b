#pragma once
// The keyboard, the timer and the speaker of the terminal.
#include "platform/devices.h"
#include "platform/terminal/terminal.h"

namespace tav {

// Keys from the terminal. Every call presents the screen first, so that what
// the program drew is visible whenever it looks for a key.
class TerminalKeyboard : public Keyboard {
public:
    explicit TerminalKeyboard(Terminal& terminal) : terminal_(terminal) {}
    KeyEvent pollKey() override;
    bool keyWaiting() override;
    // Blocks in poll() until a key is complete (a lone Escape after its short
    // wait); an idle program uses no CPU.
    void waitForInput() override;
    // The time the program read the key's bytes: when it waits for keys that
    // is when they came; bytes that came while it was busy count as read
    // together.
    std::optional<double> lastKeyArrivalMs() override { return lastArrivalMs_; }
    void waitForInputUntil(double deadlineMs) override;

private:
    Terminal& terminal_;
    std::optional<double> lastArrivalMs_;
};

// The monotonic clock, in milliseconds. Sleeping presents the screen first.
class TerminalClock : public Clock {
public:
    explicit TerminalClock(Terminal& terminal) : terminal_(terminal) {}
    double nowMs() override { return Terminal::nowMs(); }
    void sleepUntilMs(double whenMs) override { terminal_.sleepUntil(whenMs); }

private:
    Terminal& terminal_;
};

// The terminal has only its bell. It rings for a tone unless it rang for one
// that starts less than bellSpacingMs earlier, so the alert's two tones
// (123.5 ms apart) ring once, and two alerts in a row (247 ms apart) twice.
// The caller keeps the sound's timing (it sleeps as long as the tones take).
class TerminalSpeaker : public Speaker {
public:
    static constexpr double bellSpacingMs = 200;
    explicit TerminalSpeaker(Terminal& terminal) : terminal_(terminal) {}
    void tone(double frequencyHz, double startMs, double durationMs) override;

private:
    Terminal& terminal_;
    double lastBellToneMs_ = -1e300;
};

}  // namespace tav
