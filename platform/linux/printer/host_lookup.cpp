/*
 * Resolves a host in two steps: a numeric address is converted on the calling thread, and any
 * other name goes to a detached thread while the run waits in short slices. Both sides share one
 * mutex-guarded record through a shared_ptr, so the run can leave by an exception while the
 * resolver is still busy.
 */
#include "platform/linux/printer/host_lookup.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/program_error.h"

namespace tav {

namespace {

// Longest sleep between two looks at the deadline and the stop request; an answer wakes the run
// sooner.
constexpr auto lookSlice = std::chrono::milliseconds(100);

// What the resolver's thread and the waiting run share; the last one to let
// go frees it (and the addresses nobody took).
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int answer = 0;
    addrinfo* addresses = nullptr;
    ~Lookup() {
        if (addresses) freeaddrinfo(addresses);
    }
};

}  // namespace

AddressList lookUpHost(const std::string& host, uint16_t port, const PrinterRun& run) {
    // An address written as a number needs no name server.
    addrinfo numeric{};
    numeric.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST makes a real name fail here without a lookup, so it falls through to the
    // thread.
    numeric.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &numeric, &found) == 0) return AddressList(found);

    auto lookup = std::make_shared<Lookup>();
    // Host and port are captured as copies because the caller's may be gone before the resolver
    // returns.
    std::thread([lookup, host, service = std::to_string(port)] {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const int answer = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        // Locked only after getaddrinfo returns; held during it, the lock would keep the run from
        // checking its deadline.
        const std::lock_guard<std::mutex> hold(lookup->mutex);
        lookup->answer = answer;
        lookup->addresses = found;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();

    const auto started = PrinterClock::now();
    std::unique_lock<std::mutex> hold(lookup->mutex);
    // An answer already in wins over a time-out that expired meanwhile.
    while (!lookup->finished) {
        if (run.timeout.expired(started)) {
            raisePrinterFault(err::deviceIoError, pos::printerConnect, run.name,
                              "the name server gave no answer for " + run.timeout.spelled());
        }
        if (run.stopAsked(started)) raiseWaitStopped(run.name);
        lookup->done.wait_for(hold, run.timeout.waitFrom(started, lookSlice));
    }
    if (lookup->answer != 0) {
        const int found = lookup->answer;
        const std::string words = found == EAI_NONAME || found == EAI_NODATA ? "no host of that name is known"
                                  : found == EAI_AGAIN                       ? "the name server does not answer"
                                                       : std::string("cannot look the host up: ") + gai_strerror(found);
        raisePrinterFault(err::deviceIoError, pos::printerConnect, run.name, words);
    }
    AddressList addresses(lookup->addresses);
    // Ownership has moved to the returned list; left set, the pointer would be freed again by
    // ~Lookup.
    lookup->addresses = nullptr;
    return addresses;
}

}  // namespace tav
