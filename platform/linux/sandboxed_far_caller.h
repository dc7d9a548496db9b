#pragma once
// The far call into the memory image, run by the search helper
// (tavomire-search-helper, helper/search_helper.h): a process of its
// own that holds the CPU emulator, so that no fault of the emulator library
// that a routine reaches can crash, hang or wear down the program.
//
// The helper is started by prepare() (the database flow calls it when it
// loads the companion files, so that the helper loads while the user types)
// or at the first call, so a session that never uses the database never
// starts it. It runs with an empty environment, in a session of its own, and
// dies with the thread that started it. Only the helper of the program's own
// build or installation is run, opened once and checked
// (platform/linux/helper_executable.h); any other file is error 5. Each call copies the image
// into the memory both processes map and waits for the answer until the
// deadline. Memory the routine wrote comes back into the image only after a
// successful call.
//
// Error 5 ends a call that did not return (the helper's reason), and a helper
// that dies by any signal, exits, misses the deadline or answers garbage during
// a call; that helper is killed, reaped and replaced at the next call. A
// helper found dead before a call (killed from outside between calls) is
// replaced without a word. Error 7: no memory
// for the emulator (for example under an address-space limit), or none to
// start the helper.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "helper_contract/far_call_frame.h"
#include "helper_contract/search_helper_protocol.h"
#include "platform/devices.h"

namespace tav {

struct SearchHelperOptions {
    // The helper's executable and its arguments, run as they stand.
    std::vector<std::string> command;
    // The wall-clock time a call may take, on top of the instruction budget.
    int deadlineMs = 5000;
    uint64_t instructionBudget = farcall::defaultInstructionBudget;
    // A helper whose calls took this long in all is replaced before the next
    // call, well before its CPU-time limit ends it.
    double busySecondsPerHelper = searchhelper::helperCpuSeconds / 2;
};

class SandboxedFarCaller : public FarCaller {
public:
    // The helper installed with the program (searchHelperBesideProgram).
    SandboxedFarCaller();
    explicit SandboxedFarCaller(SearchHelperOptions options);
    ~SandboxedFarCaller() override;
    SandboxedFarCaller(const SandboxedFarCaller&) = delete;
    SandboxedFarCaller& operator=(const SandboxedFarCaller&) = delete;

    void callFar(RealModeMemory& memory, uint16_t segment, uint16_t offset) override;
    // Starts a helper now, in the background, unless one runs, and copies
    // the memory into the image it shares with the program, so that the
    // next call copies only what changed. A failure to start waits for the
    // next call, which reports it.
    void prepare(const RealModeMemory& memory) override;

    // Kills and reaps the helper, if one runs (before the program replaces
    // itself, for example).
    void stopHelper();
    pid_t helperPid() const;  // 0 when none runs
    int helpersStarted() const { return helpersStarted_; }

    // Where the helper must lie for the program's own executable
    // (/proc/self/exe), when it is there: beside the build folder's programs
    // when the program runs from the folder this was built in, `buildFolder`
    // being the way from the program's folder up to it (the label program's:
    // "."; a tool built in a folder below names the way up); otherwise in the
    // installation's libexec folder. Never looked up on PATH. Empty when it
    // is not there. Whether it may be run is checked when it is started.
    static std::string searchHelperBesideProgram(const std::string& buildFolder = ".");
    // The one folder it is looked for in (none when the program's own
    // location is unknown).
    static std::vector<std::string> searchHelperFolders(const std::string& buildFolder = ".");

private:
    struct Helper;
    void openProgram();
    void startHelper();
    void finishStart();
    [[noreturn]] void failHelper(const std::string& what, bool killNow);

    SearchHelperOptions options_;
    std::unique_ptr<Helper> helper_;
    int program_ = -1;  // the helper's checked executable (O_PATH)
    int helpersStarted_ = 0;
};

}  // namespace tav
