#include "screens/printing/run_progress.h"

#include <string>

#include "screens/printing/printer_lines.h"
#include "screens/session.h"

namespace tav {

namespace {
constexpr double showAfterMs = 500;
constexpr double lookEveryMs = 100;
}  // namespace

RunProgress::RunProgress(Session& session)
    : session_(session), nextLookMs_(session.platform.clock().nowMs() + showAfterMs) {}

RunProgress::~RunProgress() {
    if (shown_) session_.kit.blankRows(progressRow, progressRow);
}

bool RunProgress::stopAfter(int label) {
    const double now = session_.platform.clock().nowMs();
    if (now < nextLookMs_) return false;
    return look(label, now);
}

bool RunProgress::look(int label, double nowMs) {
    nextLookMs_ = nowMs + lookEveryMs;
    const int last = session_.run.lastLabel;
    if (label >= last) return false;
    ScreenKit& kit = session_.kit;
    if (kit.takeEscape()) return true;
    kit.setPen(kit.colors.normalForeground, kit.colors.normalBackground);
    showCentredLine(kit, progressRow,
                    "label " + std::to_string(label + 1) + " of " + std::to_string(last) +
                        "  --  [Escape] stops the run after this label");
    shown_ = true;
    return false;
}

}  // namespace tav
