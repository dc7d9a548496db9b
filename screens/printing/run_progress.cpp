#include "screens/printing/run_progress.h"

#include <algorithm>
#include <string>

#include "screens/printing/printer_lines.h"
#include "screens/session.h"

namespace tav {

namespace {
constexpr double showAfterMs = 500;
constexpr double lookEveryMs = 100;
constexpr double escapeSettleMs = 50;  // longer than the terminal's wait for a lone Escape
}  // namespace

RunProgress::RunProgress(Session& session)
    : session_(session), nextLookMs_(session.platform.clock().nowMs() + showAfterMs) {}

RunProgress::~RunProgress() {
    if (shown_) session_.kit.blankRows(progressRow, progressRow);
}

bool RunProgress::stopAfter(int label) {
    if (label >= session_.run.lastLabel) {
        // The run is over. An Escape typed while the line showed was meant
        // for the run: it does not reach the entry screen that follows. One
        // read just now is a key only once no byte has followed it for a
        // moment, so the run waits that long for it.
        if (!shown_) return false;
        Clock& clock = session_.platform.clock();
        const double until = clock.nowMs() + escapeSettleMs;
        while (!session_.kit.takeEscape() && clock.nowMs() < until)
            session_.platform.keyboard().waitForInputUntil(until);
        return false;
    }
    const double now = session_.platform.clock().nowMs();
    // Before the last label the line is brought up to date at once, so
    // that it does not go on offering Escape while that label prints.
    const bool lastIsNext = label + 1 == session_.run.lastLabel;
    if (now < nextLookMs_ && !(lastIsNext && shown_)) return false;
    return look(label, now);
}

void RunProgress::printerAt(int label) {
    const double now = session_.platform.clock().nowMs();
    if (now < nextLookMs_ && label < session_.run.lastLabel) return;
    nextLookMs_ = now + lookEveryMs;
    // Escape here reaches the printer's wait (watchForStop), which cancels the rest.
    show(std::min(label, session_.run.lastLabel - 1));
}

void RunProgress::waiting() {
    const double now = session_.platform.clock().nowMs();
    if (now < nextLookMs_) return;
    nextLookMs_ = now + lookEveryMs;
    show(std::min(session_.run.currentLabel, session_.run.lastLabel) - 1);
}

bool RunProgress::look(int label, double nowMs) {
    nextLookMs_ = nowMs + lookEveryMs;
    if (session_.kit.takeEscape()) return true;
    show(label);
    return false;
}

void RunProgress::show(int label) {
    const int last = session_.run.lastLabel;
    ScreenKit& kit = session_.kit;
    std::string line = "label " + std::to_string(label + 1) + " of " + std::to_string(last);
    // Escape is offered only where it can still stop the run: during the
    // last label there is no label after it to leave out.
    if (label + 1 < last) line += "  --  [Escape] stops the run after this label";
    kit.setPen(kit.colors.normalForeground, kit.colors.normalBackground);
    showCentredLine(kit, progressRow, line);
    shown_ = true;
}

}  // namespace tav
