/*
 * Simulates the keyboard, printer, files and restart in memory, so that a test decides which keys
 * come, when faults strike and how time passes. Keyboard and printer share one fake clock, which
 * they move on instead of waiting. A printer run goes from beginRun through sendLabel to endRun;
 * bytes gather in pending until deliver() moves them to delivered, the point where an armed stream
 * fault strikes.
 */
#include "platform/headless/headless_platform.h"

#include <algorithm>

#include "base/program_error.h"

namespace tav {

// The caller must hold mutex. Only the front key counts: with the clock at 1000, a key due at 1200
// also holds back a hand-typed key queued behind it.
bool HeadlessKeyboard::frontArrivedUnlocked() const {
    if (keys_.empty()) return false;
    const std::optional<double> at = keys_.front().arrivalMs;
    return !at || *at <= clock_.nowMs();
}

KeyEvent HeadlessKeyboard::pollKey() {
    std::lock_guard lock(mutex);
    if (!frontArrivedUnlocked()) return KeyEvent::none();
    const QueuedKey queued = keys_.front();
    keys_.pop_front();
    // Overwritten even with nothing, so a hand-typed key does not inherit the time of the scanned
    // key before it.
    lastArrivalMs_ = queued.arrivalMs;
    return queued.key;
}

bool HeadlessKeyboard::keyWaiting() {
    std::lock_guard lock(mutex);
    return frontArrivedUnlocked();
}

void HeadlessKeyboard::waitForInput() {
    std::unique_lock lock(mutex);
    if (!keys_.empty()) {
        if (const std::optional<double> at = keys_.front().arrivalMs) clock_.sleepUntilMs(*at);
        return;
    }
    if (!idleHandler) throw HeadlessKeysExhausted{};
    // The handler receives the held lock so that it can wait on `changed`, which frees the mutex
    // for push() meanwhile. While it holds the lock it must use the Unlocked calls, as push()
    // would lock the same mutex again.
    idleHandler(lock);
}

void HeadlessKeyboard::waitForInputUntil(double deadlineMs) {
    std::lock_guard lock(mutex);
    // An empty queue runs to the deadline, and a hand-typed front key leaves the clock alone. For
    // a key due at 1200 and a deadline of 1100 the clock stops at 1100, with the key still to
    // come.
    const std::optional<double> at = keys_.empty() ? std::optional<double>(deadlineMs) : keys_.front().arrivalMs;
    if (at) clock_.sleepUntilMs(std::min(*at, deadlineMs));
}

void HeadlessKeyboard::push(KeyEvent key) {
    {
        std::lock_guard lock(mutex);
        keys_.push_back({key, std::nullopt});
    }
    // Notified after the lock is released, so a woken waiter does not find the mutex still held
    // here.
    changed.notify_all();
}

void HeadlessKeyboard::pushAt(KeyEvent key, double arrivalMs) {
    {
        std::lock_guard lock(mutex);
        keys_.push_back({key, arrivalMs});
    }
    changed.notify_all();
}

size_t HeadlessKeyboard::pending() {
    std::lock_guard lock(mutex);
    return keys_.size();
}

long HeadlessPrinter::labelsTaken() const { return runTaken_; }

PrinterPort::Taking HeadlessPrinter::beginRun(std::string_view jobTitle) {
    // Drops what an unfinished earlier run left in pending; delivered keeps growing from run to
    // run.
    abandonRun();
    runLabels_ = runTaken_ = 0;
    if (takingFault_) {
        auto [number, cause] = std::move(*takingFault_);
        // Disarmed before raising, so that a retry gets past this fault.
        takingFault_.reset();
        raiseError(number, pos::headlessPrinterTaking, cause);
    }
    if (busyAnswers > 0) {
        --busyAnswers;
        if (whileBusy) whileBusy();
        return Taking::busy;
    }
    // The wait precedes `taken`, so a run stopped here never held the printer and leaves no job
    // title.
    wait(msTaking);
    taken = true;
    jobTitles.emplace_back(jobTitle);
    return Taking::taken;
}

void HeadlessPrinter::wait(double ms) {
    constexpr double askEveryMs = 250;
    // Works in steps of at most 250 ms and asks after each: 600 ms goes as 250, 250 and 100, with
    // three questions. A wait of 0 asks nothing.
    for (double left = ms; left > 0; left -= askEveryMs) {
        clock_.advance(std::min(left, askEveryMs));
        if (stopWanted_ && stopWanted_()) {
            abandonRun();
            raiseError(err::deviceIoError, pos::headlessPrinterStopped, destination + ": the wait was stopped");
        }
    }
}

void HeadlessPrinter::requireRun() {
    if (!taken) raiseError(err::illegalFunctionCall, pos::headlessPrinterNotTaken, "no run has taken the printer");
}

void HeadlessPrinter::send(std::span<const uint8_t> bytes) {
    requireRun();
    pending.insert(pending.end(), bytes.begin(), bytes.end());
}

void HeadlessPrinter::deliver() {
    // Counts from the first byte ever delivered, not from the start of the run. With 100
    // delivered, 50 pending and the fault at 120, 20 bytes go out and 30 are dropped.
    if (fault_ && delivered.size() + pending.size() >= fault_->first) {
        // If delivered is already past the fault's byte, the unsigned subtraction would wrap, so
        // nothing more is taken.
        size_t take = fault_->first > delivered.size() ? fault_->first - delivered.size() : 0;
        take = std::min(take, pending.size());
        delivered.insert(delivered.end(), pending.begin(), pending.begin() + static_cast<long>(take));
        pending.clear();
        int number = fault_->second;
        fault_.reset();
        taken = false;
        // The label being sent is not in runLabels_ yet. With three finished and one still queued,
        // two count as taken.
        runTaken_ = std::max<long>(0, runLabels_ - queuedAtFault);
        raiseError(number, pos::headlessPrinterFault, faultCause_);
    }
    delivered.insert(delivered.end(), pending.begin(), pending.end());
    pending.clear();
}

std::vector<std::string> HeadlessPrinter::checkLabelsFit(const std::vector<PrinterLabel>& checked) {
    requireRun();
    labelsChecked.push_back(checked);
    if (!labelCheck) return {};
    try {
        return labelCheck(checked);
    } catch (...) {
        // A failed check releases the printer as any fault does, and the caller gets the same
        // exception.
        taken = false;
        pending.clear();
        throw;
    }
}

void HeadlessPrinter::sendLabel(const PrinterLabel& label) {
    requireRun();
    if (runLabels_ == 0) wait(msFirstLabel);
    labels.push_back(label);
    send(label.bytes);
    // Advances the clock directly, so the stop question is not asked during this time, unlike in
    // wait().
    clock_.advance(msPerLabel);
    deliver();
    // Skipped when deliver() raises: the label is then in `labels` but not counted as finished.
    ++labelsFinished;
    ++runLabels_;
    if (afterLabel) afterLabel();
}

void HeadlessPrinter::endRun() {
    requireRun();
    // Still has work when send() passed bytes outside a label. A fault here leaves runsEnded
    // unchanged.
    deliver();
    taken = false;
    runTaken_ = runLabels_;
    ++runsEnded;
}

void HeadlessPrinter::abandonRun() {
    pending.clear();
    taken = false;
}

void HeadlessPrinter::armFault(size_t atByte, int errorNumber, std::string cause) {
    fault_ = std::make_pair(atByte, errorNumber);
    faultCause_ = std::move(cause);
}

void HeadlessPrinter::armTakingFault(int errorNumber, std::string cause) {
    takingFault_ = std::make_pair(errorNumber, std::move(cause));
}

namespace {

class MemoryRecordFile : public RecordFile {
public:
    // Refers to the stored bytes without copying, so later changes to the file are seen; the map
    // entry must outlive this object.
    explicit MemoryRecordFile(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    std::vector<uint8_t> readAt(uint64_t offset, size_t count) override {
        // Keeps the subtraction below from wrapping. From a 10-byte file, offset 8 and count 4
        // give 2 bytes.
        if (offset >= bytes_.size()) return {};
        size_t n = std::min<uint64_t>(count, bytes_.size() - offset);
        return {bytes_.begin() + static_cast<long>(offset), bytes_.begin() + static_cast<long>(offset + n)};
    }

private:
    std::vector<uint8_t>& bytes_;
};

class MemoryInputFile : public InputFile {
public:
    // Owns its bytes, so a file changed after opening still reads as it was.
    explicit MemoryInputFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    size_t read(uint8_t* buffer, size_t count) override {
        size_t n = std::min(count, bytes_.size() - position_);
        std::copy_n(bytes_.begin() + static_cast<long>(position_), n, buffer);
        position_ += n;
        return n;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

}  // namespace

std::unique_ptr<RecordFile> HeadlessFileSystem::openRecordFile(const std::string& name) {
    opened.push_back(name);
    if (auto e = openErrors.find(name); e != openErrors.end())
        raiseError(e->second, pos::headlessRecordFileOpen, "cannot open " + name);
    // The map's operator[] creates the empty file when the name is new.
    return std::make_unique<MemoryRecordFile>(files[name]);
}

std::vector<uint8_t>& HeadlessFileSystem::existingFile(const std::string& name) {
    // Recorded before the checks, so failed opens are listed too.
    opened.push_back(name);
    if (auto e = openErrors.find(name); e != openErrors.end())
        raiseError(e->second, pos::headlessInputFileOpen, "cannot open " + name);
    auto f = files.find(name);
    if (f == files.end()) raiseError(err::fileNotFound, pos::headlessInputFileMissing, name + " not found");
    return f->second;
}

std::unique_ptr<RecordFile> HeadlessFileSystem::openRecordFileForReading(const std::string& name) {
    return std::make_unique<MemoryRecordFile>(existingFile(name));
}

std::unique_ptr<InputFile> HeadlessFileSystem::openForReading(const std::string& name) {
    return std::make_unique<MemoryInputFile>(existingFile(name));
}

void HeadlessProcess::restartProgram() {
    if (restartFails) raiseError(err::fileNotFound, pos::headlessRestart, "cannot restart");
    throw HeadlessRestart{};
}

void HeadlessPlatform::NoRoutine::callFar(RealModeMemory&, uint16_t, uint16_t) {
    raiseError(err::illegalFunctionCall, pos::headlessNoRoutine, "no routine engine");
}

// Until setFarCaller() provides an engine, every far call raises an error.
HeadlessPlatform::HeadlessPlatform() : farCaller_(&noRoutine_) {}

}  // namespace tav
