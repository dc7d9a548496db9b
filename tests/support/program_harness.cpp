/*
 * Runs the program on a worker thread and passes control back and forth through the keyboard
 * device's mutex and condition variable. The idle handler marks the program as waiting, type()
 * queues keys and clears that mark, and settle() blocks the test until the mark is back with no
 * key left or the worker has finished. The worker turns the platform's exceptions into a status, a
 * report and a restart count, which the getters read under the same mutex.
 */
#include "tests/support/program_harness.h"

#include <stdexcept>

#include "program/program_loop.h"
#include "tests/support/key_script.h"

namespace tav::test {

namespace {
struct Shutdown {};
}  // namespace

ProgramHarness::ProgramHarness() {
    platform.keyboardDevice.idleHandler = [this](std::unique_lock<std::mutex>& lock) {
        idle_ = true;
        platform.keyboardDevice.changed.notify_all();
        // The wait releases the keyboard mutex, which is what lets type(), settle() and the
        // destructor take it while the program sits here.
        platform.keyboardDevice.changed.wait(
            lock, [this] { return shutdown_ || platform.keyboardDevice.keyWaitingUnlocked(); });
        idle_ = false;
        // Unwinds the program out of its key wait into run(), so that the destructor's join can
        // return.
        if (shutdown_) throw Shutdown{};
    };
}

ProgramHarness::~ProgramHarness() {
    {
        std::lock_guard lock(platform.keyboardDevice.mutex);
        // Set under the mutex, so the handler cannot test the flag, miss the notification and then
        // sleep on.
        shutdown_ = true;
    }
    platform.keyboardDevice.changed.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ProgramHarness::start() {
    thread_ = std::thread([this] { run(); });
    settle();
}

void ProgramHarness::startAtMainMenu() {
    start();
    type(" ");
    settle();
}

void ProgramHarness::run() {
    for (;;) {
        try {
            runProgram(platform);
            break;
        } catch (const HeadlessRestart&) {
            std::lock_guard lock(platform.keyboardDevice.mutex);
            ++restarts_;
            // With followRestarts off the first restart is still counted, but the thread ends and
            // status_ keeps its -1.
            if (!followRestarts) break;
        } catch (const HeadlessExit& e) {
            std::lock_guard lock(platform.keyboardDevice.mutex);
            status_ = e.status;
            report_ = e.report;
            break;
        } catch (const Shutdown&) {
            break;
        } catch (const HeadlessKeysExhausted&) {
            break;
        }
    }
    std::lock_guard lock(platform.keyboardDevice.mutex);
    finished_ = true;
    platform.keyboardDevice.changed.notify_all();
}

void ProgramHarness::type(std::string_view script) {
    const std::vector<KeyEvent> keys = keyScript(script);
    std::lock_guard lock(platform.keyboardDevice.mutex);
    // Cleared under the same lock that queues the keys, so settle() cannot take the earlier wait
    // for the answer to them.
    idle_ = false;
    for (KeyEvent key : keys) platform.keyboardDevice.pushUnlocked(key);
    platform.keyboardDevice.changed.notify_all();
}

void ProgramHarness::settle() {
    std::unique_lock lock(platform.keyboardDevice.mutex);
    bool ok = platform.keyboardDevice.changed.wait_for(lock, std::chrono::seconds(20), [this] {
        return finished_ || (idle_ && !platform.keyboardDevice.keyWaitingUnlocked());
    });
    if (!ok) throw std::runtime_error("the program did not come back to a key wait within 20 s");
}

bool ProgramHarness::ended() {
    std::lock_guard lock(platform.keyboardDevice.mutex);
    return finished_;
}

int ProgramHarness::exitStatus() {
    std::lock_guard lock(platform.keyboardDevice.mutex);
    return status_;
}

std::vector<std::string> ProgramHarness::exitReport() {
    std::lock_guard lock(platform.keyboardDevice.mutex);
    return report_;
}

int ProgramHarness::restarts() {
    std::lock_guard lock(platform.keyboardDevice.mutex);
    return restarts_;
}

}  // namespace tav::test
