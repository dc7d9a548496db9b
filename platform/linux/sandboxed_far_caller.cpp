/*
 * Runs real-mode far calls in a separate helper process, which shares a memory image with the
 * program and gets one request per call over a socket pair. callFar drives it all: it starts or
 * replaces the helper, learns whether its exec worked, copies changed pages into the image, asks,
 * and copies pages back only when the routine returned. prepare does the start and a first copy
 * ahead of time. One helper serves many calls, until it fails, ends, reaches its busy limit or the
 * caller is destroyed. The process has to be reaped before its Helper is dropped, as that
 * destructor only closes descriptors and unmaps the image.
 */
#include "platform/linux/sandboxed_far_caller.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/program_error.h"
#include "platform/linux/helper_executable.h"

#ifndef TAVOMIRE_HELPER_FROM_BINDIR
#define TAVOMIRE_HELPER_FROM_BINDIR "../libexec/tavomire"
#endif
#ifndef TAVOMIRE_BUILD_FOLDER
#define TAVOMIRE_BUILD_FOLDER ""
#endif

namespace tav {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* helperName = "tavomire-search-helper";
// Beside each call's own time: the helper builds the next engine.
constexpr double perCallAllowanceSeconds = 0.05;
// How long a helper that closed its socket may take to end.
constexpr int exitGraceMs = 1000;
constexpr size_t lastWordsLimit = 200;

// Closes its descriptor at the end of the scope. startHelper keeps the child's ends in these, so
// the parent's copies go away after the fork and also when a later step raises; the status pipe
// could not reach end of file while the parent still held its write end.
struct UniqueFd {
    int fd = -1;
    UniqueFd() = default;
    explicit UniqueFd(int value) : fd(value) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (fd >= 0) close(fd);
    }
    void reset() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

// What the child of the fork needs to become the helper; prepared before the
// fork, so that the child only makes system calls.
struct ChildPlan {
    pid_t parent;
    int program, devNull, errorWrite, socket, image, execStatus;
    char* const* argv;
    char* const* envp;
};

// Sends errno through the status pipe, where finishStart takes it for a failed start. _exit skips
// the exit handlers and buffered output inherited from the program, which would otherwise run or
// appear twice.
[[noreturn]] void reportAndQuit(int statusFd) {
    const int error = errno;
    (void)!write(statusFd, &error, sizeof error);
    _exit(127);
}

[[noreturn]] void becomeHelper(const ChildPlan& plan) {
    // The death signal covers only a parent that dies after this call; one that died between the
    // fork and here shows as a changed getppid.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != plan.parent) _exit(127);
    // In a session of its own the helper has no controlling terminal, so a Ctrl-C typed at the
    // program is not sent to it.
    setsid();
    // Every file moved above the numbers the helper gets them at, then put
    // there; all others close on exec.
    constexpr int high = 10;
    // The status pipe is moved first because reportAndQuit needs it for every later failure.
    // Without the move a dup2 could close a file still to be placed: were the socket at 1, putting
    // devNull at 1 would lose it.
    const int status = fcntl(plan.execStatus, F_DUPFD_CLOEXEC, high);
    if (status < 0) _exit(127);
    const int program = fcntl(plan.program, F_DUPFD_CLOEXEC, high);
    const int devNull = fcntl(plan.devNull, F_DUPFD_CLOEXEC, high);
    const int errors = fcntl(plan.errorWrite, F_DUPFD_CLOEXEC, high);
    const int socket = fcntl(plan.socket, F_DUPFD_CLOEXEC, high);
    const int image = fcntl(plan.image, F_DUPFD_CLOEXEC, high);
    if (program < 0 || devNull < 0 || errors < 0 || socket < 0 || image < 0) reportAndQuit(status);
    // dup2 leaves close-on-exec off at the new number, so these stay open in the helper while the
    // copies at 10 and above close.
    if (dup2(devNull, 0) < 0 || dup2(devNull, 1) < 0 || dup2(errors, searchhelper::errorFd) < 0 ||
        dup2(socket, searchhelper::socketFd) < 0 || dup2(image, searchhelper::imageFd) < 0)
        reportAndQuit(status);
    // Marked rather than closed, since the program file and the status pipe are still needed up to
    // the exec. Where the kernel refuses the call, the loop marks the numbers up to 1023 one by
    // one.
    if (syscall(SYS_close_range, searchhelper::firstFreeFd, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = searchhelper::firstFreeFd; fd < 1024; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Signals the program ignores or blocks are the helper's own again.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    // Exec resets handlers but keeps ignored signals ignored, hence the explicit default. The call
    // fails for SIGKILL and SIGSTOP, which have no other setting anyway.
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &byDefault, nullptr);
    // The very file that was checked, whatever now stands under its name.
    fexecve(program, plan.argv, plan.envp);
    // Reached only when the exec failed, with errno still its own.
    reportAndQuit(status);
}

// Turns a wait status into words that follow "the search helper" in a message: a killed one gives
// "was ended by signal 9 (SIGKILL)".
std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = sigabbrev_np(signal);
        return "was ended by signal " + std::to_string(signal) + (name ? std::string(" (SIG") + name + ")" : "");
    }
    return "ended";
}

// Waits without a limit, so callers send SIGKILL first. A wait interrupted by a signal is taken up
// again.
void reap(pid_t pid, int* status) {
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {}
}

// The last line the helper wrote to its standard error, as printable text.
std::string lastWords(int errors) {
    // The read end does not block: the loop stops at end of file, or at EAGAIN if some process
    // still holds the write end.
    char bytes[4096];
    std::string text;
    ssize_t got;
    while ((got = read(errors, bytes, sizeof bytes)) > 0) text.append(bytes, static_cast<size_t>(got));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // For "loading", a line break, "no memory" and a line break, the last break is already gone,
    // the remaining one is at 7, and the text from 8 on is "no memory".
    const size_t lineStart = text.find_last_of('\n');
    return searchhelper::printableText(lineStart == std::string::npos ? text : text.substr(lineStart + 1),
                                       lastWordsLimit);
}

// Copies the pages of the image that differ: most stay as they were from one
// call to the next, and are then neither written nor sent between the caches
// of the two processes.
void copyChangedPages(uint8_t* to, const uint8_t* from) {
    // The memory size has to be a multiple of this, or the last comparison would run past the end
    // of both blocks.
    constexpr size_t page = 4096;
    for (size_t at = 0; at < RealModeMemory::size; at += page)
        if (std::memcmp(to + at, from + at, page) != 0) std::memcpy(to + at, from + at, page);
}

// %g drops trailing zeros: 1500 gives "1.5 s" and 2000 gives "2 s".
std::string secondsText(int ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

// One request and its answer, or why the helper is at fault.
struct Exchange {
    // Set only when an answer was parsed; callFar takes its absence as the sign to read failure
    // and killNow.
    std::optional<searchhelper::ParsedAnswer> answer;
    std::string failure;
    bool killNow = false;  // the helper may still run
    double seconds = 0;
};

// Sends the request, then waits for an answer, the helper's end or the deadline. Faults come back
// in the result instead of being raised, so that callFar can count the time and clean up first.
Exchange askHelper(int socket, int pidfd, const searchhelper::Request& request, int deadlineMs) {
    Exchange result;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(deadlineMs);
    // Every way out passes here, so failed calls are timed too. It moves result away and may
    // therefore run only once, as the returned value.
    auto finish = [&](std::string failure, bool killNow) {
        result.failure = std::move(failure);
        result.killNow = killNow;
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return std::move(result);
    };
    // MSG_NOSIGNAL turns a vanished helper into an error return; a SIGPIPE would by default end
    // the program.
    if (send(socket, &request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request))
        return finish("closed its connection", false);
    for (;;) {
        // Worked out anew each round, so interruptions do not extend the deadline. Rounding up
        // makes 0.4 ms left a wait of 1 ms, where 0 would count as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return finish("did not answer within " + secondsText(deadlineMs), true);
        pollfd watched[2] = {{socket, POLLIN, 0}, {pidfd, POLLIN, 0}};
        // Without a pidfd only the socket is watched, and its closing tells that the helper is
        // gone.
        const int ready = poll(watched, pidfd >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return finish("could not be waited for", true);
        if (ready <= 0) continue;
        // The socket is looked at before the pidfd: a helper that answered and then ended makes
        // both ready, and its answer still counts.
        if (watched[0].revents) {
            // Room for one byte more than an answer, so that an overlong message shows in its
            // length instead of being cut to the right size.
            uint8_t bytes[sizeof(searchhelper::Answer) + 1];
            const ssize_t got = recv(socket, bytes, sizeof bytes, MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (got <= 0) return finish("closed its connection", false);
            result.answer = searchhelper::parseAnswer({bytes, static_cast<size_t>(got)}, request.sequence);
            if (!result.answer) return finish("answered garbage", true);
            return finish({}, false);
        }
        if (watched[1].revents) return finish("ended", false);
    }
}

}  // namespace

// Holds the program's side of one helper. Each descriptor is stored as soon as it exists, so a
// start that raises halfway releases what it had. The process itself is ended and reaped
// elsewhere.
struct SandboxedFarCaller::Helper {
    pid_t pid = 0;
    int pidfd = -1;
    int socket = -1;
    int errors = -1;
    int memfd = -1;
    int execStatus = -1;  // open until the start is known to have worked
    uint8_t* image = nullptr;
    uint32_t sequence = 0;
    // Grows by each call's time and the allowance; callFar replaces the helper once it reaches
    // busySecondsPerHelper.
    double busySeconds = 0;

    ~Helper() {
        for (int fd : {pidfd, socket, errors, memfd, execStatus})
            if (fd >= 0) close(fd);
        if (image) munmap(image, RealModeMemory::size);
    }

    // Whether the helper ended (it is then reaped).
    bool ended() {
        // Neither step waits. After a true result the pid is reaped and may be given to another
        // process, so the Helper must then be dropped without stopHelper, which would send SIGKILL
        // to that number.
        if (pidfd >= 0) {
            pollfd exited{pidfd, POLLIN, 0};
            if (poll(&exited, 1, 0) <= 0) return false;
        }
        int status = 0;
        pid_t got;
        while ((got = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {}
        return got == pid;
    }
};

SandboxedFarCaller::SandboxedFarCaller() : SandboxedFarCaller(SearchHelperOptions{}) {}
SandboxedFarCaller::SandboxedFarCaller(SearchHelperOptions options) : options_(std::move(options)) {}
SandboxedFarCaller::~SandboxedFarCaller() {
    stopHelper();
    if (program_ >= 0) close(program_);
}

// Zero while no helper is held.
pid_t SandboxedFarCaller::helperPid() const { return helper_ ? helper_->pid : 0; }

std::vector<std::string> SandboxedFarCaller::searchHelperFolders(const std::string& buildFolder) {
    char path[PATH_MAX];
    // readlink adds no terminating null, so the path is built from the length below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    // The build folder as the real path /proc/self/exe is given in.
    char realBuild[PATH_MAX];
    const char* build = realpath(TAVOMIRE_BUILD_FOLDER, realBuild) ? realBuild : TAVOMIRE_BUILD_FOLDER;
    const std::string helper = searchHelperPathFor(std::string(path, static_cast<size_t>(length)), build, buildFolder,
                                                   TAVOMIRE_HELPER_FROM_BINDIR);
    if (helper.empty()) return {};
    // Cuts the file name off: "/usr/libexec/tavomire/tavomire-search-helper" gives
    // "/usr/libexec/tavomire".
    return {helper.substr(0, helper.rfind('/'))};
}

std::string SandboxedFarCaller::searchHelperBesideProgram(const std::string& buildFolder) {
    const std::vector<std::string> folders = searchHelperFolders(buildFolder);
    if (folders.empty()) return {};
    const std::string candidate = folders.front() + "/" + helperName;
    struct stat file {};
    // lstat does not follow a link, so even a dangling one counts as found and goes on to
    // openTrustedExecutable, rather than being reported as not installed.
    return lstat(candidate.c_str(), &file) == 0 ? candidate : std::string();
}

// Does nothing without a helper. The reaping must follow the kill, or the ended process would stay
// behind as a zombie.
void SandboxedFarCaller::stopHelper() {
    if (!helper_) return;
    kill(helper_->pid, SIGKILL);  // our own child, not yet reaped: the number is still its own
    int status = 0;
    reap(helper_->pid, &status);
    helper_.reset();
}

// An optional head start: callFar does the same work when this was not called, and finds pages
// copied here already equal.
void SandboxedFarCaller::prepare(const RealModeMemory& memory) {
    if (!helper_) {
        try {
            startHelper();
        } catch (const ProgramError&) {
            // The call that needs the helper starts it again and reports why not.
            return;
        }
    }
    // The image exists before the helper's exec is done, so the copy need not wait for it.
    copyChangedPages(helper_->image, memory.data());
}

void SandboxedFarCaller::openProgram() {
    // The checked file stays open for the life of this object, and later helpers start from the
    // same descriptor without another lookup.
    if (program_ >= 0) return;
    if (options_.command.empty()) {
        const std::string installed = searchHelperBesideProgram();
        if (installed.empty()) {
            const std::vector<std::string> folders = searchHelperFolders();
            std::string where;
            for (const std::string& folder : folders) where += (where.empty() ? "" : " or ") + folder;
            raiseError(err::illegalFunctionCall, pos::routineHelper,
                       std::string("companion routine stopped: the search helper ") + helperName +
                           " is not installed beside the program" +
                           (where.empty() ? std::string() : "; it is looked for in " + where) +
                           ": run the program where it was built or installed, from the folder of the product "
                           "files, rather than a copy of it");
        }
        // Kept as the command, since startHelper builds the arguments from it and later messages
        // name it.
        options_.command = {installed};
    }
    OpenedExecutable opened = openTrustedExecutable(options_.command.front(), getuid());
    if (opened.fd < 0)
        raiseError(err::illegalFunctionCall, pos::routineHelper,
                   "companion routine stopped: the search helper " + options_.command.front() +
                       " is not run: " + opened.problem);
    program_ = opened.fd;
}

void SandboxedFarCaller::startHelper() {
    openProgram();
    // To be called straight after the failed step, while errno is still its own. ENOMEM and
    // EAGAIN, the latter also what fork gives at a process limit, are raised as out of memory.
    auto cannot = [](const std::string& what) {
        const int error = errno;
        raiseError(error == ENOMEM || error == EAGAIN ? err::outOfMemory : err::illegalFunctionCall, pos::routineHelper,
                   "cannot start the search helper: " + what + ": " + std::strerror(error));
    };
    // Becomes helper_ only once the fork has worked, so a start that raises leaves helper_ empty
    // and the next call tries afresh.
    auto helper = std::make_unique<Helper>();
    Helper& h = *helper;
    h.memfd = memfd_create("tavomire-memory-image", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (h.memfd < 0) cannot("the memory image");
    // Sealed at 1 MiB: the helper can neither shrink it under the program's
    // mapping nor lift the seals.
    if (ftruncate(h.memfd, RealModeMemory::size) != 0 ||
        fcntl(h.memfd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        cannot("the memory image");
    // MAP_SHARED lets each process see what the other writes; MAP_POPULATE brings the pages in now
    // instead of one fault at a time during the first copy.
    void* image = mmap(nullptr, RealModeMemory::size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, h.memfd, 0);
    if (image == MAP_FAILED) cannot("the memory image");
    h.image = static_cast<uint8_t*>(image);

    int pair[2], errors[2], status[2];
    // SOCK_SEQPACKET keeps message boundaries, so one recv yields one whole answer, and still
    // reports the other side's closing.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) cannot("the socket");
    h.socket = pair[0];
    UniqueFd childSocket(pair[1]);
    if (pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0) cannot("its error pipe");
    h.errors = errors[0];
    UniqueFd childErrors(errors[1]);
    if (pipe2(status, O_CLOEXEC) != 0) cannot("its start pipe");
    h.execStatus = status[0];
    UniqueFd childExecStatus(status[1]);
    UniqueFd devNull(open("/dev/null", O_RDWR | O_CLOEXEC));
    if (devNull.fd < 0) cannot("/dev/null");
    // The helper's error pipe blocks on its own side.
    fcntl(childErrors.fd, F_SETFL, 0);

    // argv points into these copies, so they must stay unchanged until the fork, which gives the
    // child its own.
    std::vector<std::string> arguments = options_.command;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // An empty environment: none of the program's variables, such as LD_PRELOAD, reach the helper.
    char* envp[] = {nullptr};
    const ChildPlan plan{getpid(),           program_,    devNull.fd, childErrors.fd, childSocket.fd, h.memfd,
                         childExecStatus.fd, argv.data(), envp};
    const pid_t pid = fork();
    if (pid < 0) cannot("fork");
    if (pid == 0) becomeHelper(plan);
    h.pid = pid;
    ++helpersStarted_;
    helper_ = std::move(helper);
    // Stays -1 where the kernel has no such call; askHelper, ended and failHelper each do without
    // it then.
    helper_->pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // The child loads and sets itself up while the program goes on; whether
    // its exec worked is read before the first request (finishStart).
}

void SandboxedFarCaller::finishStart() {
    Helper& h = *helper_;
    // Only the first call after a start goes further. The read waits until the exec is decided: a
    // whole int is the errno of a failure, while end of file means the pipe closed without a
    // report.
    if (h.execStatus < 0) return;
    int execError = 0;
    ssize_t got;
    while ((got = read(h.execStatus, &execError, sizeof execError)) < 0 && errno == EINTR) {}
    close(h.execStatus);
    h.execStatus = -1;
    if (got == static_cast<ssize_t>(sizeof execError)) {
        // Clears helper_ so that a later call can start another. h refers to a destroyed object
        // from here on.
        stopHelper();
        raiseError(err::illegalFunctionCall, pos::routineHelper,
                   "companion routine stopped: cannot start the search helper " + options_.command.front() + ": " +
                       std::strerror(execError));
    }
}

// Ends the helper for good and raises the error with the most telling cause at hand; it does not
// return. With killNow false, what is only a fallback for the exit status.
void SandboxedFarCaller::failHelper(const std::string& what, bool killNow) {
    Helper& h = *helper_;
    std::string why = what;
    int status = 0;
    bool ended = false;
    if (!killNow) {
        // It is going or gone: give it a moment to end, for its own status.
        if (h.pidfd >= 0) {
            pollfd exited{h.pidfd, POLLIN, 0};
            while (poll(&exited, 1, exitGraceMs) < 0 && errno == EINTR) {}
        }
        // A helper still running after the grace time keeps the given cause and is killed below;
        // otherwise "closed its connection" becomes, say, "ended with status 3".
        ended = waitpid(h.pid, &status, WNOHANG) == h.pid;
        if (ended) why = describeStatus(status);
    }
    if (!ended) {
        kill(h.pid, SIGKILL);
        reap(h.pid, &status);
    }
    // Read after the reaping, when the helper can write no more, and before the reset closes the
    // pipe.
    const std::string said = lastWords(h.errors);
    helper_.reset();
    raiseError(err::illegalFunctionCall, pos::routineHelper,
               "companion routine stopped: the search helper " + why + (said.empty() ? "" : " (\"" + said + "\")"));
}

// The return address goes into the program's memory before the copy, so that the image has it too.
// An error raised later leaves it there.
void SandboxedFarCaller::callFar(RealModeMemory& memory, uint16_t segment, uint16_t offset) {
    farcall::pushReturnAddress(memory.data());
    // Checked between calls only, so a helper passes the limit by at most its last call.
    if (helper_ && helper_->busySeconds >= options_.busySecondsPerHelper) stopHelper();
    if (!helper_) startHelper();
    finishStart();
    // A helper that ended between calls (killed from outside, say) is
    // replaced without a word; one that ends during a call is error 5.
    if (helper_->ended()) {
        // ended has already reaped it, so it is dropped without a kill.
        helper_.reset();
        startHelper();
        finishStart();
    }
    // Taken only now, since the replacements above would leave an earlier reference dangling.
    Helper& h = *helper_;
    copyChangedPages(h.image, memory.data());
    searchhelper::Request request;
    request.sequence = ++h.sequence;
    request.instructionBudget = options_.instructionBudget;
    request.segment = segment;
    request.offset = offset;
    const Exchange result = askHelper(h.socket, h.pidfd, request, options_.deadlineMs);
    // With the allowance a call of 0.2 s counts as 0.25 s, and twenty calls count as at least 1 s
    // however short they are.
    h.busySeconds += result.seconds + perCallAllowanceSeconds;
    // failHelper raises, so an answer is present below.
    if (!result.answer) failHelper(result.failure, result.killNow);
    switch (result.answer->outcome) {
    // Only a routine that returned changes the program's memory. After the other outcomes the
    // helper is kept, and the next call's copy overwrites whatever the routine left in the image.
    case searchhelper::Outcome::returned: copyChangedPages(memory.data(), h.image); return;
    case searchhelper::Outcome::stopped:
        raiseError(err::illegalFunctionCall, pos::routineCall, "companion routine stopped: " + result.answer->reason);
    case searchhelper::Outcome::noMemory:
        raiseError(err::outOfMemory, pos::routineMemory, "companion routine: " + result.answer->reason);
    }
}

}  // namespace tav
