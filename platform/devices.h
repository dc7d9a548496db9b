#pragma once
// The interfaces through which the core reaches the machine. Implementations:
// platform/headless (tests) and platform/terminal + platform/linux (the program).
// Every failure is raised as ProgramError with the number of the error table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_event.h"
#include "platform/printer_label/printer_label.h"

namespace tav {

class Keyboard {
public:
    virtual ~Keyboard() = default;
    virtual KeyEvent pollKey() = 0;  // never waits
    virtual bool keyWaiting() = 0;   // reads nothing
    // Blocks until a key may be waiting (presents the screen first). Used by
    // key loops so that an idle program uses no CPU.
    virtual void waitForInput() = 0;
    // When the key that pollKey() gave last arrived, on the Clock; nothing
    // where the keyboard does not know (such a key counts as typed by hand).
    // A scanner's burst is told from typing by these times.
    virtual std::optional<double> lastKeyArrivalMs() = 0;
    // As waitForInput, but returns at the latest when the Clock reaches deadlineMs.
    virtual void waitForInputUntil(double deadlineMs) = 0;
};

// The system timer, in milliseconds since an arbitrary start.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double nowMs() = 0;
    virtual void sleepUntilMs(double whenMs) = 0;  // presents the screen first
};

class Speaker {
public:
    virtual ~Speaker() = default;
    // A tone (frequency 0: silence) queued to start at startMs on the Clock.
    virtual void tone(double frequencyHz, double startMs, double durationMs) = 0;
};

// Printer bytes, sent unchanged and in order.
class PrinterBytes {
public:
    virtual ~PrinterBytes() = default;
    virtual void send(std::span<const uint8_t> bytes) = 0;

    void send(std::string_view text) {
        send(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    void send(std::initializer_list<uint8_t> bytes) { send(std::span<const uint8_t>(bytes.begin(), bytes.size())); }
};

// The printer channel (LPT1:), taken for one run at a time. beginRun() takes
// the printer (opens the destination, locks it, starts a job); the labels
// follow, each in one sendLabel(), which delivers the label and raises any
// fault (25, 27, 57, 24, 61) before it returns; send() passes bytes that
// belong to no label (the closing command after a run stopped early);
// endRun() delivers the rest and releases the printer. A printer that takes
// ESC/P gets each label's 9-pin bytes unchanged and in order; one that takes
// pages makes the label's page from the label itself. A fault releases the
// printer as well, and the text of its ProgramError is the cause in plain
// words: the destination, the reason and, where there is one, the remedy. A
// later beginRun() (Retry, or the next run) starts afresh.
class PrinterPort : public PrinterBytes {
public:
    enum class Taking { taken, busy };

    // busy: another run holds the printer; nothing is held, ask again later.
    // jobTitle names the run where the destination keeps jobs (CUPS).
    virtual Taking beginRun(std::string_view jobTitle) = 0;
    virtual void sendLabel(const PrinterLabel& label) = 0;
    // After beginRun, before the first label: a label the destination cannot
    // print (one that does not fit the media at the symbology's smallest
    // module) is a printer fault,
    // raised before anything is sent. Gives back the notes of the labels'
    // layout for the user (a size that fell to a smaller one, a text line
    // cut); nothing where the destination takes the bytes as they come.
    virtual std::vector<std::string> checkLabelsFit(const std::vector<PrinterLabel>& labels) {
        (void)labels;
        return {};
    }
    virtual void endRun() = 0;
    // Releases the printer without delivering what is still collected.
    virtual void abandonRun() = 0;
    // Of the labels of the last run (each sent by sendLabel), how many the
    // printer has wholly taken: after endRun all of them; after a fault, as
    // far as the destination tells (a connection's acknowledged bytes, a
    // FIFO's read bytes, a serial port's emptied queue, a CUPS job only when
    // the server accepted it whole). A run that resumes starts at the first
    // label not counted here, from its first byte.
    virtual long labelsTaken() const = 0;
    // While the printer takes nothing, `stopWanted` is asked a few times a
    // second; true gives the wait up as a printer fault (57). Nothing: waits
    // end only with the time-out.
    virtual void watchForStop(std::function<bool()> stopWanted) { (void)stopWanted; }
    // While a printer that counts what it prints works through the run's
    // labels after taking them, `printed` is told how many of them it
    // reports printed. Nothing: no word until the run ends.
    virtual void watchPrinted(std::function<void(long)> printed) { (void)printed; }
    // The destination as the user named it, shown in messages.
    virtual std::string destinationName() const = 0;

    using PrinterBytes::send;
};

// A fixed-record file opened for reading and writing.
class RecordFile {
public:
    virtual ~RecordFile() = default;
    // Up to `count` bytes from `offset`; fewer (or none) where the file ends.
    virtual std::vector<uint8_t> readAt(uint64_t offset, size_t count) = 0;
};

class InputFile {
public:
    virtual ~InputFile() = default;
    // Up to `count` bytes; 0 at the end of the file.
    virtual size_t read(uint8_t* buffer, size_t count) = 0;
};

// Files in the current directory, by plain name.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Opens for reading and writing, creating an empty file when none exists.
    virtual std::unique_ptr<RecordFile> openRecordFile(const std::string& name) = 0;
    // Opens for reading only; a missing file is error 53, never created.
    virtual std::unique_ptr<RecordFile> openRecordFileForReading(const std::string& name) = 0;
    virtual std::unique_ptr<InputFile> openForReading(const std::string& name) = 0;
    // What names the set of files the directory shows now: it changes
    // whenever a writer switches the directory to another whole set at once
    // (tavomire-mkdb's standing-set link). Empty where nothing says.
    virtual std::string fileSetVersion() { return {}; }
};

// The 1 MiB real-mode memory image in which the companion files are loaded.
class RealModeMemory {
public:
    static constexpr uint32_t size = 1u << 20;
    static constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
        return (static_cast<uint32_t>(segment) << 4) + offset;
    }
    RealModeMemory() : bytes_(size, 0) {}
    uint8_t read(uint32_t address) const { return address < size ? bytes_[address] : 0; }
    void write(uint32_t address, uint8_t value) {
        if (address < size) bytes_[address] = value;
    }
    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }

private:
    std::vector<uint8_t> bytes_;
};

// Calls machine code in the memory image as a far procedure, in a sandbox.
// Any call that does not come back with a far return raises error 5.
class FarCaller {
public:
    virtual ~FarCaller() = default;
    virtual void callFar(RealModeMemory& memory, uint16_t segment, uint16_t offset) = 0;
    // Gets ready for calls into this memory soon to come, where that takes
    // time (starting a process, say), without waiting for it; a failure
    // waits for the call.
    virtual void prepare(const RealModeMemory& memory) { (void)memory; }
};

struct DisplayAnswers {
    bool monochrome = false;      // the display controller's base port is 3B4h
    uint16_t videoMode = 0x5003;  // BIOS video function 0Fh: AH columns, AL mode
};

class Process {
public:
    virtual ~Process() = default;
    // Ends the program with the given status. `report` lines are written to
    // standard error once the terminal is restored (after a fatal error).
    [[noreturn]] virtual void endProgram(int status, const std::vector<std::string>& report) = 0;
    // Runs the program's own executable afresh in place of this one. Returns
    // only by raising error 53 when that cannot be done.
    [[noreturn]] virtual void restartProgram() = 0;
    // While a print run holds them, the first signal that would end the
    // program (INT, TERM, HUP, QUIT, ...) only asks the run to end after its
    // label; a second one ends the program at once, as one does when nothing
    // holds them.
    virtual void holdEndingSignals(bool hold) { (void)hold; }
    virtual bool endingSignalHeld() { return false; }
    // Ends the program by the signal held, the terminal given back, after
    // writing the report lines to standard error.
    [[noreturn]] virtual void endByHeldSignal(const std::vector<std::string>& report) {
        endProgram(1, report);
        std::abort();  // not reached: the compiler does not hold an override of endProgram to its [[noreturn]]
    }
    // The last byte of the conventional memory the program may use.
    virtual uint32_t availableMemoryTop() = 0;
};

class TextScreen;

// Everything the core needs from the machine.
class Platform {
public:
    virtual ~Platform() = default;
    virtual TextScreen& screen() = 0;
    virtual Keyboard& keyboard() = 0;
    virtual Clock& clock() = 0;
    virtual Speaker& speaker() = 0;
    virtual PrinterPort& printer() = 0;
    virtual FileSystem& files() = 0;
    virtual FarCaller& farCaller() = 0;
    virtual Process& process() = 0;
    virtual DisplayAnswers display() = 0;
    // The symbology the labels ask for (TAVOMIRE_SYMBOLOGY).
    virtual LabelSymbology labelSymbology() { return LabelSymbology::automatic; }
};

}  // namespace tav
