#include "helper/search_helper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/program_error.h"
#include "helper/helper_confinement.h"
#include "helper/routine_engine.h"
#include "helper_contract/far_call_frame.h"
#include "helper_contract/search_helper_protocol.h"
#include "platform/devices.h"

namespace tav::searchhelper {
namespace {

constexpr int statusBrokenSocket = 1;
constexpr int statusBrokenRequest = 2;
constexpr int statusCannotStart = 3;

int complain(const std::string& what) {
    const std::string line = "tavomire-search-helper: " + what + "\n";
    (void)!write(errorFd, line.data(), line.size());
    return statusCannotStart;
}

// The engine of the next call, or why there is none.
struct NextEngine {
    std::unique_ptr<RoutineEngine> engine;
    Outcome failure = Outcome::stopped;
    std::string reason;

    void build(uint8_t* image) {
        try {
            engine = std::make_unique<RoutineEngine>(image);
        } catch (const ProgramError& e) {
            failure = e.errorNumber == err::outOfMemory ? Outcome::noMemory : Outcome::stopped;
            reason = e.what();
        }
    }
};

Answer answer(NextEngine& next, uint8_t* image, const Request& request) {
    if (!next.engine) next.build(image);
    if (!next.engine) return makeAnswer(request.sequence, next.failure, next.reason);
    const RoutineEngine::Outcome outcome =
        next.engine->call(request.segment, request.offset, request.instructionBudget);
    return makeAnswer(request.sequence, outcome.returned ? Outcome::returned : Outcome::stopped, outcome.reason);
}

// Runs a short routine once on an image of its own, so that the emulator's
// code and data that every call uses are in memory before the first call
// (the helper starts while the user types); that engine is closed at once.
void warmUp() {
    void* scratch = mmap(nullptr, RealModeMemory::size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (scratch == MAP_FAILED) return;
    auto* bytes = static_cast<uint8_t*>(scratch);
    // A loop of compares over a slot, then the far return to the sentinel.
    constexpr uint8_t routine[] = {0xB9, 0x10, 0x00,  // mov cx, 16
                                   0xBE, 0x00, 0x00,  // mov si, 0
                                   0xAC,              // again: lodsb
                                   0x3C, 0x20,        // cmp al, ' '
                                   0xE2, 0xFB,        // loop again
                                   0xCB};             // retf
    std::memcpy(bytes + RealModeMemory::linear(0x5000, 0xFE00), routine, sizeof routine);
    farcall::pushReturnAddress(bytes);
    try {
        RoutineEngine(bytes).call(0x5000, 0xFE00, 1000);
    } catch (const ProgramError&) {
        // No room for an engine: the first call answers so.
    }
    munmap(scratch, RealModeMemory::size);
}

}  // namespace

int serveFarCalls(uint8_t* image) {
    warmUp();
    NextEngine next;
    next.build(image);
    for (;;) {
        uint8_t bytes[sizeof(Request) + 1];
        const ssize_t got = read(socketFd, bytes, sizeof bytes);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return statusBrokenSocket;
        }
        const std::optional<Request> request = parseRequest({bytes, static_cast<size_t>(got)});
        if (!request) return statusBrokenRequest;
        const Answer reply = answer(next, image, *request);
        if (write(socketFd, &reply, sizeof reply) != static_cast<ssize_t>(sizeof reply)) return statusBrokenSocket;
        // A fresh engine for the next call, while the program reads this answer.
        next = NextEngine{};
        next.build(image);
    }
}

int runSearchHelper() {
    closeOtherFiles();
    struct stat image {};
    if (fstat(imageFd, &image) != 0 || image.st_size != RealModeMemory::size)
        return complain("file 4 is not the 1 MiB memory image");
    void* mapped = mmap(nullptr, RealModeMemory::size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, imageFd, 0);
    if (mapped == MAP_FAILED) return complain("cannot map the memory image");
    if (std::string problem = confineSearchHelper(); !problem.empty()) return complain("cannot confine: " + problem);
    return serveFarCalls(static_cast<uint8_t*>(mapped));
}

}  // namespace tav::searchhelper
