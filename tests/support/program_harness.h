#pragma once
// Drives the whole program through the headless platform on a thread of its
// own: keys in, then settle() until the program waits for a key again (or has
// ended), then look at the screen, the printer bytes and the sounds.
#include <string>
#include <string_view>
#include <thread>

#include "platform/headless/headless_platform.h"

namespace tav::test {

class ProgramHarness {
public:
    ProgramHarness();
    ~ProgramHarness();
    ProgramHarness(const ProgramHarness&) = delete;

    HeadlessPlatform platform;

    void start();                        // start-up runs until the title screen waits
    void type(std::string_view script);  // keys in the notation of key_script.h: "123<Enter>"
    void settle();                       // until the program waits with no key left, or ended
    // start(), a key for the title screen, settle: the main menu is waiting.
    void startAtMainMenu();

    const TextScreen& screen() { return platform.screenDevice; }
    std::string row(int r) { return platform.screenDevice.text(r); }
    std::string text(int r, int c, int n) { return platform.screenDevice.text(r, c, n); }
    Cell cell(int r, int c) { return platform.screenDevice.cell(r, c); }
    std::string printed() const { return platform.printerDevice.deliveredText(); }

    bool ended();
    int exitStatus();  // valid once ended()
    std::vector<std::string> exitReport();
    int restarts();  // how many times the program replaced itself
    // When true (the default), a restart runs the program afresh as a new process would.
    bool followRestarts = true;

private:
    void run();
    std::thread thread_;
    bool idle_ = false, finished_ = false, shutdown_ = false;
    int status_ = -1, restarts_ = 0;
    std::vector<std::string> report_;
};

}  // namespace tav::test
