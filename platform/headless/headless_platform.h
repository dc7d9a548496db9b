#pragma once
// The headless backend for tests: a script of keys in; the cells, attributes,
// cursor, printer bytes, sounds and files out; a fake clock so that no test sleeps.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/text_screen.h"

namespace tav {

// Thrown by the headless process instead of ending or replacing the process.
struct HeadlessExit {
    int status;
    std::vector<std::string> report;
};
struct HeadlessRestart {};
// Thrown by the headless keyboard when the program waits for a key and the
// script has none left (and no idle handler is set).
struct HeadlessKeysExhausted {};

class HeadlessClock;

// Keys pushed with push() are typed by hand: they are there at once and have
// no arrival time. A key pushed with an arrival time on the clock (pushAt)
// comes when the clock reaches it: waiting for a key moves the clock on to
// the next one, as a scanner's characters would arrive.
class HeadlessKeyboard : public Keyboard {
public:
    explicit HeadlessKeyboard(HeadlessClock& clock) : clock_(clock) {}
    KeyEvent pollKey() override;
    bool keyWaiting() override;
    void waitForInput() override;
    std::optional<double> lastKeyArrivalMs() override { return lastArrivalMs_; }
    void waitForInputUntil(double deadlineMs) override;

    void push(KeyEvent key);
    void pushAt(KeyEvent key, double arrivalMs);
    size_t pending();
    // For callers that already hold `mutex`.
    bool keyWaitingUnlocked() const { return !keys_.empty(); }
    void pushUnlocked(KeyEvent key) { keys_.push_back({key, std::nullopt}); }
    void pushAtUnlocked(KeyEvent key, double arrivalMs) { keys_.push_back({key, arrivalMs}); }
    // Called by waitForInput when no key is queued. It may block until keys
    // arrive; the default throws HeadlessKeysExhausted.
    std::function<void(std::unique_lock<std::mutex>&)> idleHandler;
    std::mutex mutex;
    std::condition_variable changed;

private:
    struct QueuedKey {
        KeyEvent key;
        std::optional<double> arrivalMs;
    };
    bool frontArrivedUnlocked() const;
    HeadlessClock& clock_;
    std::deque<QueuedKey> keys_;
    std::optional<double> lastArrivalMs_;
};

class HeadlessClock : public Clock {
public:
    double nowMs() override { return now_; }
    void sleepUntilMs(double whenMs) override {
        if (whenMs > now_) now_ = whenMs;
    }
    void advance(double ms) { now_ += ms; }

private:
    double now_ = 1000.0;
};

struct RecordedTone {
    double frequencyHz, startMs, durationMs;
};

class HeadlessSpeaker : public Speaker {
public:
    void tone(double frequencyHz, double startMs, double durationMs) override {
        tones.push_back({frequencyHz, startMs, durationMs});
    }
    std::vector<RecordedTone> tones;
};

// Printer bytes are collected. A fault can be armed to strike when the
// delivered stream reaches a given length, or when a run takes the printer;
// the printer can answer busy to a number of attempts, and a slow printer
// can take time on the clock for every label.
class HeadlessPrinter : public PrinterPort {
public:
    explicit HeadlessPrinter(HeadlessClock& clock) : clock_(clock) {}
    Taking beginRun(std::string_view jobTitle) override;
    void send(std::span<const uint8_t> bytes) override;
    void sendLabel(const PrinterLabel& label) override;
    std::vector<std::string> checkLabelsFit(const std::vector<PrinterLabel>& labels) override;
    void endRun() override;
    void abandonRun() override;
    long labelsTaken() const override;
    std::string destinationName() const override { return destination; }
    void watchForStop(std::function<bool()> stopWanted) override { stopWanted_ = std::move(stopWanted); }
    using PrinterPort::send;

    // Delivers bytes until `delivered.size()` reaches `atByte`, then raises
    // `errorNumber` with the cause (once).
    void armFault(size_t atByte, int errorNumber, std::string cause = "LPT1.PRN: printer fault");
    // The next beginRun raises `errorNumber` with the cause (once).
    void armTakingFault(int errorNumber, std::string cause);
    std::string deliveredText() const { return std::string(delivered.begin(), delivered.end()); }

    std::vector<uint8_t> delivered;
    std::vector<uint8_t> pending;
    int labelsFinished = 0;
    std::string destination = "LPT1.PRN";
    int busyAnswers = 0;               // beginRun answers busy this many times first
    std::function<void()> whileBusy;   // called at every busy answer
    double msPerLabel = 0;             // clock time that every label takes
    std::function<void()> afterLabel;  // called when a label is delivered
    // A printer slow to answer: clock time that taking the printer, and the
    // first label of a run, take; meanwhile watchForStop is asked every
    // quarter of a second, and true gives the wait up (57).
    double msTaking = 0;
    double msFirstLabel = 0;
    std::vector<std::string> jobTitles;  // of every run that took the printer
    int runsEnded = 0;                   // runs that delivered everything
    bool taken = false;                  // a run holds the printer
    int queuedAtFault = 0;               // at a fault, this many finished labels were still queued, not taken
    std::vector<PrinterLabel> labels;    // every label sent, as sent
    // What checkLabelsFit answers, as a printer that renders would (its
    // notes, or a fault it raises); nothing: a printer that takes bytes.
    std::function<std::vector<std::string>(const std::vector<PrinterLabel>&)> labelCheck;
    std::vector<std::vector<PrinterLabel>> labelsChecked;  // of every checkLabelsFit

private:
    void requireRun();
    void deliver();
    void wait(double ms);
    std::function<bool()> stopWanted_;
    HeadlessClock& clock_;
    std::optional<std::pair<size_t, int>> fault_;
    std::string faultCause_;
    std::optional<std::pair<int, std::string>> takingFault_;
    long runLabels_ = 0;  // labels finished in the last run
    long runTaken_ = 0;
};

class HeadlessFileSystem : public FileSystem {
public:
    std::unique_ptr<RecordFile> openRecordFile(const std::string& name) override;
    std::unique_ptr<RecordFile> openRecordFileForReading(const std::string& name) override;
    std::unique_ptr<InputFile> openForReading(const std::string& name) override;
    std::string fileSetVersion() override { return setVersion ? setVersion() : std::string(); }

    std::map<std::string, std::vector<uint8_t>> files;
    std::function<std::string()> setVersion;  // none: the version is empty
    std::map<std::string, int> openErrors;    // name -> error number raised on open
    std::vector<std::string> opened;          // every open, in order

private:
    // The bytes of a file that must exist, its open recorded.
    std::vector<uint8_t>& existingFile(const std::string& name);
};

class HeadlessProcess : public Process {
public:
    [[noreturn]] void endProgram(int status, const std::vector<std::string>& report) override {
        throw HeadlessExit{status, report};
    }
    [[noreturn]] void restartProgram() override;
    uint32_t availableMemoryTop() override { return memoryTop; }

    uint32_t memoryTop = 655359;
    bool restartFails = false;
};

// Every device is a public member named for the accessor that returns it,
// with `Device` added: screen() returns screenDevice, files() filesDevice.
class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform();
    TextScreen& screen() override { return screenDevice; }
    Keyboard& keyboard() override { return keyboardDevice; }
    Clock& clock() override { return clockDevice; }
    Speaker& speaker() override { return speakerDevice; }
    PrinterPort& printer() override { return printerDevice; }
    FileSystem& files() override { return filesDevice; }
    FarCaller& farCaller() override { return *farCaller_; }
    Process& process() override { return processDevice; }
    DisplayAnswers display() override { return displayDevice; }
    LabelSymbology labelSymbology() override { return symbology; }

    void setFarCaller(FarCaller* caller) { farCaller_ = caller ? caller : &noRoutine_; }

    TextScreen screenDevice;
    HeadlessClock clockDevice;
    HeadlessKeyboard keyboardDevice{clockDevice};
    HeadlessSpeaker speakerDevice;
    HeadlessPrinter printerDevice{clockDevice};
    HeadlessFileSystem filesDevice;
    HeadlessProcess processDevice;
    DisplayAnswers displayDevice;  // the answers of the display tests
    LabelSymbology symbology = LabelSymbology::automatic;

private:
    struct NoRoutine : FarCaller {
        void callFar(RealModeMemory&, uint16_t, uint16_t) override;
    } noRoutine_;
    FarCaller* farCaller_;
};

}  // namespace tav
