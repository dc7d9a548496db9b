// The far call through the search helper. The real helper answers as the
// emulator does, shut in by its limits and its system-call filter; every way
// a helper can fail (garbage, silence, death, an exit, a missing executable)
// ends the call with error 5 within the deadline, the helper reaped and the
// memory image as it was; the next call gets a new helper.
#include "platform/linux/sandboxed_far_caller.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "base/program_error.h"
#include "helper/helper_confinement.h"
#include "tests/host/routine_fixtures.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above under -fsanitize=address. Its shadow memory reserves far more
// address space than the helper's limit allows, so two tests below depend on this switch: one
// drops its check of that limit, the other is skipped.
#define TAV_ADDRESS_SANITIZER 1
#endif

namespace tav {
namespace {

using test::answerIn;
using test::assemble;
using test::entry;
using test::keyBuffer;
using test::place;

// Tests that need the deadline to pass give a short one. The default of 5000 ms is meant not to
// expire, so that a slow machine does not fail the others.
SearchHelperOptions realHelper(int deadlineMs = 5000) {
    SearchHelperOptions options;
    options.command = {TAVOMIRE_SEARCH_HELPER};
    options.deadlineMs = deadlineMs;
    return options;
}

// Error 0 with an empty detail means that the call returned normally. Several tests compare the
// detail with "" rather than the error with 0, so that a failure prints its cause.
struct Call {
    int error = 0;
    std::string detail;
};
// 5000h:FE00h is linear 5000h * 16 + FE00h = 5FE00h, the address `entry` at which the tests place
// their routines. Only a ProgramError becomes a result; another exception escapes and fails the
// test.
Call call(FarCaller& caller, RealModeMemory& memory) {
    try {
        caller.callFar(memory, 0x5000, 0xFE00);
    } catch (const ProgramError& e) {
        return {e.errorNumber, e.what()};
    }
    return {};
}

// No child of the test, running or dead and unreaped.
bool noChildLeft() {
    int status;
    // With WNOHANG, waitpid gives 0 while a child still runs and a pid for a dead one, which it
    // reaps on the way. Only -1 with ECHILD means that there is no child at all; errno is read
    // only after that -1.
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// Reads to the end of the stream without asking for the size, which /proc reports as 0. A file
// that cannot be opened gives an empty text.
std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(SearchHelper, AnswersAsTheEmulatorDoesAndTheRoutinesWritesComeBack) {
    SandboxedFarCaller caller(realHelper());
    RealModeMemory memory;
    test::placeSearchRoutine(memory);
    // Slot 11999 is in block 11999 / 4000 = 2, so its segment is 8000h (high byte 80h), at offset
    // 16 * 3999 = F9F0h. A high byte of 0 means that the key was not found.
    const struct {
        int slot;
        const char* key;
        uint8_t segmentHigh;
        uint16_t offset;
    } cases[] = {{1, "A", 0x60, 0x0010}, {11999, "LAST", 0x80, 0xF9F0}, {11999, "NONE", 0, 0}};
    for (const auto& c : cases) {
        // The index is built anew for each case, because the answer overwrites the start of the
        // key in keyBuffer.
        test::prepareIndex(memory, 3, c.slot, c.slot == 1 ? "A" : "LAST", c.key);
        EXPECT_EQ(call(caller, memory).error, 0) << c.key;
        EXPECT_EQ(answerIn(memory).segmentHigh, c.segmentHigh) << c.key;
        if (c.segmentHigh) {
            EXPECT_EQ(answerIn(memory).offset, c.offset) << c.key;
        }
    }
    // 7000h:1234h is linear 71234h, far from the answer bytes: a write anywhere in this block has
    // to come back from the helper's process, not just the answer.
    place(memory, entry, assemble("mov ax, 7000h\nmov es, ax\nmov byte [es:1234h], 42\nretf"));
    EXPECT_EQ(call(caller, memory).error, 0);
    EXPECT_EQ(memory.read(0x71234), 42);
    // Four calls were made, and one helper served them all.
    EXPECT_EQ(caller.helpersStarted(), 1);
}

TEST(SearchHelper, ARoutineThatLeftTheCpuInProtectedModeAnswersAgain) {
    SandboxedFarCaller caller(realHelper());
    RealModeMemory memory;
    test::placeTestRoutine(memory, "protected_mode");
    for (int round = 1; round <= 2; ++round) {
        // Cleared in each round, so that the 60h of the first answer cannot pass for the second.
        memory.write(keyBuffer + 1, 0);
        EXPECT_EQ(call(caller, memory).detail, "") << "call " << round;
        EXPECT_EQ(answerIn(memory).segmentHigh, 0x60) << "call " << round;
    }
}

TEST(SearchHelper, ARoutineStoppedByTheSandboxLeavesTheImageAndTheHelperAsTheyWere) {
    SandboxedFarCaller caller(realHelper());
    RealModeMemory memory;
    // The routine writes 77 before it reaches the interrupt, so a copy of its memory taken after
    // the stop would show. Interrupt 21h is the 33 in the message.
    place(memory, entry, assemble("mov ax, 6000h\nmov es, ax\nmov byte [es:5], 77\nint 21h\nretf"));
    const Call failed = call(caller, memory);
    EXPECT_EQ(failed.error, 5);
    EXPECT_EQ(failed.detail, "companion routine stopped: interrupt or exception 33");
    EXPECT_EQ(memory.read(keyBuffer + 5), 0);
    // A stopped routine is an answer, not a failure of the helper: the same process must serve the
    // next call.
    const pid_t helper = caller.helperPid();
    EXPECT_NE(helper, 0);
    place(memory, entry, assemble("mov ax, 6000h\nmov ds, ax\nmov byte [1], 9\nretf"));
    EXPECT_EQ(call(caller, memory).error, 0);
    EXPECT_EQ(memory.read(keyBuffer + 1), 9);
    EXPECT_EQ(caller.helperPid(), helper);
}

TEST(SearchHelper, IsShutInByItsLimitsAndItsFilter) {
    SandboxedFarCaller caller(realHelper());
    RealModeMemory memory;
    place(memory, entry, assemble("retf"));
    ASSERT_EQ(call(caller, memory).error, 0);
    const std::string proc = "/proc/" + std::to_string(caller.helperPid());
    const std::string status = fileText(proc + "/status");
    // Mode 2 is seccomp's filter mode. The line break in front ties the match to the start of a
    // line, so that no longer field name can match.
    EXPECT_NE(status.find("\nSeccomp:\t2\n"), std::string::npos) << status;
    EXPECT_NE(status.find("\nNoNewPrivs:\t1\n"), std::string::npos) << status;
    if (geteuid() == 0) {
        // A user of its own, which no account has: nobody else can signal it.
        const std::string id = std::to_string(searchhelper::helperUserId(static_cast<uint32_t>(caller.helperPid())));
        // The four ids are the real, effective, saved and file-system ones; a single one left at
        // root would let the helper regain its rights.
        EXPECT_NE(status.find("\nUid:\t" + id + "\t" + id + "\t" + id + "\t" + id + "\n"), std::string::npos) << status;
        EXPECT_NE(status.find("\nGid:\t" + id + "\t" + id + "\t" + id + "\t" + id + "\n"), std::string::npos) << status;
        const size_t groups = status.find("\nGroups:");
        ASSERT_NE(groups, std::string::npos);
        // "\nGroups:" is 8 characters long, so the text from groups + 8 to the next line break is
        // the list itself. Nothing but blanks in it means no supplementary groups.
        EXPECT_EQ(status.substr(groups + 8, status.find('\n', groups + 1) - groups - 8).find_first_not_of(" \t"),
                  std::string::npos)
            << status;
    }
    const std::string limits = fileText(proc + "/limits");
    // The columns are the soft limit, the hard limit and the unit, spaced as the kernel prints
    // them. The address space is 1536 MiB (1536 * 1048576 = 1610612736).
    for (const char* line : {
             "Max cpu time              60                   61                   seconds",
                 "Max file size             0                    0                    bytes",
                 "Max core file size        0                    0                    bytes",
                 "Max open files            5                    5                    files",
#if !defined(TAV_ADDRESS_SANITIZER)
                 "Max address space         1610612736           1610612736           bytes"
#endif
         })
        EXPECT_NE(limits.find(line), std::string::npos) << line << "\n" << limits;
    // In a session of its own the helper gets no signals from the terminal of the program, such as
    // Ctrl-C.
    EXPECT_NE(getsid(caller.helperPid()), getsid(0));
    // Its files and environment can be seen by root only (it is not dumpable).
    if (DIR* fds = opendir((proc + "/fd").c_str())) {
        std::set<std::string> open;
        while (dirent* entry = readdir(fds))
            if (entry->d_name[0] != '.') open.insert(entry->d_name);
        closedir(fds);
        // Descriptors 0 to 4 use up the limit of 5 open files checked above, so the helper cannot
        // open another.
        EXPECT_EQ(open, (std::set<std::string>{"0", "1", "2", "3", "4"}));
        EXPECT_EQ(fileText(proc + "/environ"), "");
    }
}

TEST(SearchHelper, EveryFailureOfTheHelperIsError5WithinTheDeadlineAndLeavesNoChild) {
    const struct {
        const char* name;
        // The scripts end in `exec sleep`, which keeps the shell's pid: killing the helper then
        // ends the sleep too, and no grandchild outlives the test.
        const char* script;  // the helper, a shell: the socket is its file 3
        // The text after the common start of the message. In the last case only the final line of
        // the error output is quoted, with its escape character turned into "?".
        const char* reason;
    } cases[] = {
        {"answers garbage", "printf garbage >&3; exec sleep 60", "answered garbage"},
        {"answers too much", "head -c 1000 /dev/zero >&3; exec sleep 60", "answered garbage"},
        {"never answers", "exec sleep 60", "did not answer within 0.5 s"},
        {"closes its socket and lives on", "exec 3>&-; exec sleep 60", "closed its connection"},
        {"dies by a signal", "kill -KILL $$", "was ended by signal 9 (SIGKILL)"},
        {"exits", "exit 3", "ended with status 3"},
        {"says why and exits", "printf 'no room\\n\\033[31mat all\\n' >&2; exit 1",
         "ended with status 1 (\"?[31mat all\")"},
    };
    for (const auto& c : cases) {
        SearchHelperOptions options;
        // The shell at its real path: the helper is run only from a path without links.
        options.command = {std::filesystem::canonical("/bin/sh").string(), "-c", c.script};
        // Half a second, the "0.5 s" of the message; the 2 seconds allowed below leave room for
        // starting and reaping the helper.
        options.deadlineMs = 500;
        SandboxedFarCaller caller(options);
        RealModeMemory memory;
        const auto start = std::chrono::steady_clock::now();
        const Call failed = call(caller, memory);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(failed.error, 5) << c.name;
        EXPECT_EQ(failed.detail, std::string("companion routine stopped: the search helper ") + c.reason) << c.name;
        EXPECT_LT(seconds, 2.0) << c.name;
        // The answer byte is untouched: what the helper sent before it failed must not reach the
        // image.
        EXPECT_EQ(memory.read(keyBuffer + 1), 0) << c.name;
        EXPECT_EQ(caller.helperPid(), 0) << c.name;
        EXPECT_TRUE(noChildLeft()) << c.name;
    }
    SearchHelperOptions missing;
    missing.command = {"/nonexistent/tavomire-search-helper"};
    SandboxedFarCaller caller(missing);
    RealModeMemory memory;
    // The message names the first part of the path that does not exist, here the folder, not the
    // executable.
    EXPECT_EQ(call(caller, memory).detail,
              "companion routine stopped: the search helper /nonexistent/tavomire-search-helper is not run: "
              "/nonexistent: No such file or directory");
    EXPECT_TRUE(noChildLeft());
}

TEST(SearchHelper, AHelperThatMissedTheDeadlineIsReplacedForTheNextCall) {
    SearchHelperOptions options = realHelper(300);
    // The routine loops for ever, so with a smaller budget it could be stopped as a routine, and
    // the helper would not miss its deadline.
    options.instructionBudget = uint64_t{1} << 40;  // the deadline comes first
    SandboxedFarCaller caller(options);
    RealModeMemory memory;
    place(memory, entry, assemble("here: jmp here"));
    EXPECT_EQ(call(caller, memory).detail, "companion routine stopped: the search helper did not answer within 0.3 s");
    EXPECT_TRUE(noChildLeft());
    place(memory, entry, assemble("mov ax, 6000h\nmov ds, ax\nmov byte [1], 9\nretf"));
    EXPECT_EQ(call(caller, memory).error, 0);
    EXPECT_EQ(memory.read(keyBuffer + 1), 9);
    EXPECT_EQ(caller.helpersStarted(), 2);
}

TEST(SearchHelper, AHelperStartedAheadServesTheCallAndOneKilledBetweenCallsIsReplacedWithoutAWord) {
    SandboxedFarCaller caller(realHelper());
    RealModeMemory memory;
    // The routine counts its own runs in the image, which shows below whether a call was lost or
    // run twice when its helper was replaced.
    place(memory, entry, assemble("mov ax, 6000h\nmov ds, ax\ninc byte [1]\nretf"));
    caller.prepare(memory);
    const pid_t ahead = caller.helperPid();
    ASSERT_NE(ahead, 0);
    caller.prepare(memory);  // one is enough
    EXPECT_EQ(call(caller, memory).detail, "");
    EXPECT_EQ(caller.helperPid(), ahead);
    // Killed from outside, as any other process of its user might have done.
    ASSERT_EQ(kill(caller.helperPid(), SIGKILL), 0);
    siginfo_t info{};
    // Waits until the helper is really dead, but WNOWAIT leaves it unreaped, so the caller still
    // finds its own dead child. Without the wait, the call could race with the kill.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(ahead), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(call(caller, memory).detail, "");
    // One run for each of the two calls: the replacement ran the routine once.
    EXPECT_EQ(memory.read(keyBuffer + 1), 2);
    EXPECT_NE(caller.helperPid(), ahead);
    EXPECT_EQ(caller.helpersStarted(), 2);
    caller.stopHelper();
    EXPECT_TRUE(noChildLeft());
    // A helper that cannot be started ahead is reported by the call.
    SearchHelperOptions missing;
    missing.command = {"/nonexistent/tavomire-search-helper"};
    SandboxedFarCaller unstarted(missing);
    // Must not throw: a failed start shows only as pid 0 here, and the error is raised by the call
    // itself.
    unstarted.prepare(memory);
    EXPECT_EQ(unstarted.helperPid(), 0);
    EXPECT_EQ(call(unstarted, memory).error, 5);
}

TEST(SearchHelper, AHelperIsReplacedBeforeItsCpuTimeRunsOut) {
    SearchHelperOptions options = realHelper();
    options.busySecondsPerHelper = 0;  // every call uses up a helper
    SandboxedFarCaller caller(options);
    RealModeMemory memory;
    place(memory, entry, assemble("retf"));
    std::set<pid_t> helpers;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(call(caller, memory).error, 0);
        helpers.insert(caller.helperPid());
    }
    // Three different pids for three calls, so no helper was used twice.
    EXPECT_EQ(helpers.size(), 3u);
    caller.stopHelper();
    EXPECT_TRUE(noChildLeft());
}

TEST(SearchHelper, WithoutAddressSpaceForTheEmulatorTheCallIsError7) {
#if defined(TAV_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer's shadow memory leaves no room for an address-space limit";
#else
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered, so it can be raised again without privileges. The helper
    // inherits these 512 MiB, a third of the 1536 MiB it otherwise has.
    small.rlim_cur = rlim_t{512} << 20;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
    SandboxedFarCaller caller(realHelper());
    RealModeMemory memory;
    place(memory, entry, assemble("retf"));
    const Call limited = call(caller, memory);
    // Restored before the result is checked, so that a failed check cannot leave the small limit
    // to the tests that follow.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
    EXPECT_EQ(limited.error, 7) << limited.detail;
    caller.stopHelper();  // the next helper is started without the limit
    EXPECT_EQ(call(caller, memory).error, 0);
#endif
}

}  // namespace
}  // namespace tav
