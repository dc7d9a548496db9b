#pragma once
// Process control on Linux: ending the program with the terminal given back,
// and running the program's own executable afresh (/proc/self/exe, the same
// arguments and environment), never a file found by name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/terminal/terminal.h"

namespace tav {

class LinuxProcess : public Process {
public:
    // `arguments` are the program's own (argv), passed on to a restart.
    LinuxProcess(Terminal& terminal, std::vector<std::string> arguments, uint32_t memoryTop);

    // Gives the terminal back, writes the report lines (code page 437) to
    // standard error in UTF-8 and exits with `status`.
    [[noreturn]] void endProgram(int status, const std::vector<std::string>& report) override;
    // Gives the terminal back and replaces the process by a fresh run of the
    // executable. When that fails, takes the terminal again and raises 53.
    [[noreturn]] void restartProgram() override;
    void holdEndingSignals(bool hold) override;
    bool endingSignalHeld() override;
    [[noreturn]] void endByHeldSignal(const std::vector<std::string>& report) override;
    uint32_t availableMemoryTop() override { return memoryTop_; }
    // A step run before the program replaces itself (stopping its children).
    void beforeRestart(std::function<void()> step) { beforeRestart_ = std::move(step); }

    static constexpr const char* ownExecutable = "/proc/self/exe";

private:
    Terminal& terminal_;
    std::vector<std::string> arguments_;
    uint32_t memoryTop_;
    std::function<void()> beforeRestart_;
};

}  // namespace tav
