#pragma once
// The messages between the program and its search helper
// (tavomire-search-helper), over a socket pair of sequenced packets: one
// request, then one answer, in turn. The helper finds the socket as file 3 and
// the memory image, a sealed memfd of exactly 1 MiB, as file 4; its standard
// error (file 2) is a pipe that the program reads after a failure; files 0 and
// 1 are /dev/null.
//
// The program trusts nothing the helper sends: an answer of the wrong size,
// with the wrong magic or sequence number, an unknown outcome or a reason that
// is not printable text is garbage.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tav::searchhelper {

inline constexpr int errorFd = 2;
inline constexpr int socketFd = 3;
inline constexpr int imageFd = 4;
inline constexpr int firstFreeFd = 5;

// The CPU time a helper may use in its whole life (its limit, set by
// itself); the program replaces a helper after half of it in calls.
inline constexpr double helperCpuSeconds = 60;

inline constexpr uint32_t requestMagic = 0x51564154;  // "TAVQ"
inline constexpr uint32_t answerMagic = 0x41564154;   // "TAVA"
inline constexpr uint32_t reasonCapacity = 240;

struct Request {
    uint32_t magic = requestMagic;
    uint32_t sequence = 0;
    uint64_t instructionBudget = 0;
    uint16_t segment = 0;
    uint16_t offset = 0;
    uint32_t unused = 0;
};
static_assert(sizeof(Request) == 24);

enum class Outcome : uint32_t {
    returned = 1,  // the routine came back with the far return
    stopped = 2,   // the sandbox ended it (the reason says why)
    noMemory = 3,  // no room for an engine
};

struct Answer {
    uint32_t magic = answerMagic;
    uint32_t sequence = 0;
    uint32_t outcome = 0;
    uint32_t reasonLength = 0;
    char reason[reasonCapacity] = {};
};
static_assert(sizeof(Answer) == 16 + reasonCapacity);

// The request's bytes as sent; a request is whole or nothing.
std::optional<Request> parseRequest(std::span<const uint8_t> bytes);

Answer makeAnswer(uint32_t sequence, Outcome outcome, std::string_view reason);

struct ParsedAnswer {
    Outcome outcome;
    std::string reason;
};
// The answer to the request of that sequence number, or nothing for garbage.
std::optional<ParsedAnswer> parseAnswer(std::span<const uint8_t> bytes, uint32_t expectedSequence);

// At most `limit` characters of printable ASCII: every other byte becomes '?',
// so that text from the helper cannot steer the terminal it is shown on.
std::string printableText(std::string_view text, size_t limit);

}  // namespace tav::searchhelper
