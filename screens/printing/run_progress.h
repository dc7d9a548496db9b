#pragma once
// The progress of a run that takes a while: from half a second into it
// (counted from before the printer is taken), row
// 23 shows which label is printing and, before the last one, that Escape
// stops the run after it. An Escape typed while the line shows is the run's.
// Between looks only the clock is read, so a quick run costs nothing and
// shows nothing.
namespace tav {

class Session;

class RunProgress {
public:
    explicit RunProgress(Session& session);
    ~RunProgress();  // the line goes with the run
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    // After each label of the run: true when Escape asks the run to stop now.
    bool stopAfter(int label);
    // While the printer works through labels it has taken: it reports
    // `label` (of the whole run) printed.
    void printerAt(int label);
    // While the printer makes the run wait (being taken, or taking a label):
    // the line, once due, names run.currentLabel.
    void waiting();

private:
    bool look(int label, double nowMs);
    // "label N of M": label + 1 is the one printing.
    void show(int label);

    Session& session_;
    double nextLookMs_;
    bool shown_ = false;
};

}  // namespace tav
