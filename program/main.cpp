// The label program. It reads no command line; the environment settings of
// platform/settings.h set up the platform layer, and a setting that cannot be
// understood stops the program before it takes the screen.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "base/program_error.h"
#include "platform/linux/linux_platform.h"
#include "platform/settings.h"
#include "program/program_loop.h"

namespace {

constexpr int cannotStart = 2;

void say(const std::string& line) { std::fprintf(stderr, "tavomire: %s\n", line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    const tav::SettingsResult parsed = tav::settingsFromEnvironment();
    if (!parsed.settings) {
        say(parsed.error);
        return cannotStart;
    }

    std::unique_ptr<tav::LinuxPlatform> platform;
    try {
        platform = std::make_unique<tav::LinuxPlatform>(*parsed.settings, std::vector<std::string>(argv, argv + argc));
    } catch (const tav::TerminalUnavailable& e) {
        say(e.what());
        return cannotStart;
    }

    // The core ends the program through Process; what reaches here is a
    // failure outside its error trap.
    std::string failure;
    try {
        tav::runProgram(*platform);
        platform->process().endProgram(0, {});
    } catch (const tav::ProgramError& e) {
        failure = "error " + std::to_string(e.errorNumber) + ": " + e.what();
    } catch (const std::exception& e) {
        failure = std::string("internal failure: ") + e.what();
    } catch (...) {
        failure = "internal failure";
    }
    platform->terminal().release();
    say(failure);
    return 1;
}
