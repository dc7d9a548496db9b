#pragma once
// The real machine: the terminal, the printer port, the current directory's
// files, the search helper that runs the companion search routine in its
// sandboxed CPU, and process control.
#include <optional>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/label_page/label_page_maker.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_process.h"
#include "platform/linux/printer/linux_printer_port.h"
#include "platform/linux/sandboxed_far_caller.h"
#include "platform/settings.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_devices.h"
#include "platform/text_screen.h"

namespace tav {

// The answers of the two display tests: TAVOMIRE_DISPLAY where it is set;
// otherwise monochrome when the terminal has fewer than 8 colours or NO_COLOR
// is set (not empty), else a colour adapter in mode 3.
DisplayAnswers displayAnswersFor(std::optional<DisplayChoice> choice, int terminalColours, bool noColor);

// How cells are shown for those answers: a monochrome display as such; a
// colour one with 16 colours, or with bold for the bright ones on 8, and on a
// terminal of fewer colours as the monochrome rule would show it (highlights
// in reverse video).
CellPalette paletteFor(const DisplayAnswers& answers, int terminalColours);

class LinuxPlatform : public Platform {
public:
    // Takes the terminal (raises TerminalUnavailable when it cannot).
    // `pageMaker` makes the pages of printers that take them; it outlives
    // the platform (nothing: such printers refuse every label).
    LinuxPlatform(const Settings& settings, std::vector<std::string> arguments,
                  const labelpage::LabelPageMaker* pageMaker);

    TextScreen& screen() override { return screen_; }
    Keyboard& keyboard() override { return keyboard_; }
    Clock& clock() override { return clock_; }
    Speaker& speaker() override { return speaker_; }
    PrinterPort& printer() override { return presentingPrinter_; }
    FileSystem& files() override { return files_; }
    FarCaller& farCaller() override { return farCaller_; }
    Process& process() override { return process_; }
    DisplayAnswers display() override { return display_; }
    LabelSymbology labelSymbology() override { return symbology_; }

    Terminal& terminal() { return terminal_; }

private:
    // The printer port, presenting the screen before each piece of work, so
    // that what the program drew shows while the printer holds it up.
    class PresentingPrinter : public PrinterPort {
    public:
        PresentingPrinter(Terminal& terminal, PrinterPort& port) : terminal_(terminal), port_(port) {}
        Taking beginRun(std::string_view jobTitle) override {
            terminal_.present();
            return port_.beginRun(jobTitle);
        }
        void send(std::span<const uint8_t> bytes) override {
            terminal_.present();
            port_.send(bytes);
        }
        void sendLabel(const PrinterLabel& label) override {
            terminal_.present();
            port_.sendLabel(label);
        }
        std::vector<std::string> checkLabelsFit(const std::vector<PrinterLabel>& labels) override {
            terminal_.present();
            return port_.checkLabelsFit(labels);
        }
        void endRun() override {
            terminal_.present();
            port_.endRun();
        }
        void abandonRun() override { port_.abandonRun(); }
        long labelsTaken() const override { return port_.labelsTaken(); }
        void watchForStop(std::function<bool()> stopWanted) override { port_.watchForStop(std::move(stopWanted)); }
        void watchPrinted(std::function<void(long)> printed) override { port_.watchPrinted(std::move(printed)); }
        std::string destinationName() const override { return port_.destinationName(); }
        using PrinterPort::send;

    private:
        Terminal& terminal_;
        PrinterPort& port_;
    };

    TextScreen screen_;
    Terminal terminal_;
    TerminalKeyboard keyboard_;
    TerminalClock clock_;
    TerminalSpeaker speaker_;
    LinuxPrinterPort printer_;
    PresentingPrinter presentingPrinter_;
    LinuxFileSystem files_;
    SandboxedFarCaller farCaller_;
    LinuxProcess process_;
    DisplayAnswers display_;
    LabelSymbology symbology_;
};

}  // namespace tav
