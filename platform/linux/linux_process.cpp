/*
 * Carries out the ways this process can end: a plain exit, death by a held signal, or replacement
 * by a fresh run. Each releases the terminal before it writes the report or runs the executable.
 * Only a restart that fails comes back, as a raised error with the terminal taken again.
 */
#include "platform/linux/linux_process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "base/program_error.h"
#include "platform/cp437.h"
#include "platform/terminal/terminal_signals.h"

extern char** environ;

namespace tav {

LinuxProcess::LinuxProcess(Terminal& terminal, std::vector<std::string> arguments, uint32_t memoryTop)
    : terminal_(terminal), arguments_(std::move(arguments)), memoryTop_(memoryTop) {
    // restartProgram() needs an argv[0]; an empty list would hand execve nothing but the closing
    // null.
    if (arguments_.empty()) arguments_.push_back("tavomire");
}

namespace {

// The report lines (code page 437) on standard error, in UTF-8.
void writeReport(const std::vector<std::string>& report) {
    for (const auto& line : report) {
        const std::string text = cp437::toUtf8(line) + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    std::fflush(stderr);
}

}  // namespace

void LinuxProcess::endProgram(int status, const std::vector<std::string>& report) {
    terminal_.release();
    writeReport(report);
    // std::exit does not unwind the stack, so no destructor of a local object can be relied on to
    // release the terminal.
    std::exit(status);
}

void LinuxProcess::holdEndingSignals(bool hold) {
    terminalSignals::holdEnding(hold);
    // A signal that came while held, and was not acted on, ends the program now.
    if (!hold && terminalSignals::heldSignal() != 0) endByHeldSignal({});
}

bool LinuxProcess::endingSignalHeld() { return terminalSignals::heldSignal() != 0; }

void LinuxProcess::endByHeldSignal(const std::vector<std::string>& report) {
    terminalSignals::holdEnding(false);
    terminal_.release();
    writeReport(report);
    terminalSignals::dieBy(terminalSignals::heldSignal());
}

void LinuxProcess::restartProgram() {
    // These pointers reach into the strings of arguments_, which must stay unchanged until execve
    // has copied them.
    std::vector<char*> argv;
    for (auto& a : arguments_) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (beforeRestart_) beforeRestart_();
    terminal_.release();
    // A successful execve discards whatever stdio still has buffered.
    std::fflush(stdout);
    std::fflush(stderr);
    ::execve(ownExecutable, argv.data(), environ);
    // Reached only when execve failed; errno is saved before take() can overwrite it. The
    // beforeRestart_ step has already run by then.
    const int error = errno;
    terminal_.take();
    raiseError(err::fileNotFound, pos::restart,
               std::string("cannot run the program afresh (") + ownExecutable + ": " + std::strerror(error) + ")");
}

}  // namespace tav
