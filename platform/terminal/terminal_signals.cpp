#include "platform/terminal/terminal_signals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace tav::terminalSignals {

namespace {

constexpr size_t restoreCapacity = 512;

// Everything a handler touches: plain data, written only while no handler can
// read it half-done (armed is cleared first and set last).
volatile sig_atomic_t armed = 0;
int terminalFd = -1;
termios savedModes{};
char restoreBuffer[restoreCapacity];
size_t restoreLength = 0;
int wakePipe[2] = {-1, -1};
// Set with every byte written to the pipe, so that looking for a resize
// costs no system call while none came.
volatile sig_atomic_t resizePending = 0;

// The signals whose default action ends the process (signal(7)), besides
// the faults below, the real-time signals (added in install()), and SIGPIPE
// and SIGXFSZ, which the printer port takes as errors of its writes. The
// first three are always the program's own; the others are taken unless the
// program was started with them ignored (nohup): then they end nothing.
constexpr int ownSignals[] = {SIGINT, SIGTERM, SIGQUIT};
constexpr int endingSignals[] = {SIGHUP,    SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                                 SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int faultSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
struct sigaction previousFault[std::size(faultSignals)];

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

volatile sig_atomic_t holding = 0;
volatile sig_atomic_t held = 0;

void onEnd(int signal) {
    if (holding && !held) {
        held = signal;
        return;
    }
    restoreNow();
    dieBy(signal);
}

bool handles(const struct sigaction& action) {
    if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

void onFault(int signal, siginfo_t* info, void*) {
    const int saved = errno;
    restoreNow();
    // A fault the processor raised goes on to the previous handler (a
    // sanitizer's report), which the faulting instruction meets again when
    // this one returns. A signal that was sent (kill, abort) repeats nothing:
    // it ends the process now, as its default action would.
    const bool sent = info == nullptr || info->si_code <= 0;
    for (size_t i = 0; i < std::size(faultSignals); ++i) {
        if (faultSignals[i] != signal) continue;
        sigaction(signal, &previousFault[i], nullptr);
        if (sent || !handles(previousFault[i])) dieBy(signal);
    }
    errno = saved;
}

void onResize(int) {
    const int saved = errno;
    const char byte = 'w';
    resizePending = 1;
    if (wakePipe[1] >= 0) {
        const ssize_t written = ::write(wakePipe[1], &byte, 1);  // a full pipe already wakes
        (void)written;
    }
    errno = saved;
}

}  // namespace

void install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;

    struct sigaction action {};
    sigfillset(&action.sa_mask);  // one way out at a time
    action.sa_handler = onEnd;
    for (int s : ownSignals) sigaction(s, &action, nullptr);
    const auto unlessIgnored = [&](int s) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) return;
        sigaction(s, &action, nullptr);
    };
    for (int s : endingSignals) unlessIgnored(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) unlessIgnored(s);

    struct sigaction fault {};
    sigemptyset(&fault.sa_mask);
    fault.sa_sigaction = onFault;
    fault.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;  // SA_ONSTACK: a sanitizer's stack for overflows
    for (size_t i = 0; i < std::size(faultSignals); ++i) sigaction(faultSignals[i], &fault, &previousFault[i]);

    action.sa_handler = onResize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
}

void arm(int fd, const termios& original, const std::string& restoreBytes) {
    armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    terminalFd = fd;
    savedModes = original;
    restoreLength = std::min(restoreBytes.size(), restoreCapacity);
    std::memcpy(restoreBuffer, restoreBytes.data(), restoreLength);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    armed = 1;
}

void disarm() {
    armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void restoreNow() {
    if (!armed) return;
    armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    writeAll(terminalFd, restoreBuffer, restoreLength);
    tcsetattr(terminalFd, TCSANOW, &savedModes);
}

void holdEnding(bool hold) { holding = hold ? 1 : 0; }

int heldSignal() { return held; }

int wakeFd() { return wakePipe[0]; }

bool takeResize() {
    char buffer[64];
    if (wakePipe[0] < 0 || !resizePending) return false;
    resizePending = 0;
    while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {}
    return true;
}

void dieBy(int signal) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

}  // namespace tav::terminalSignals
