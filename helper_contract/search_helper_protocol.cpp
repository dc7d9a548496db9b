/*
 * Checks and builds the packets exchanged with the search helper. Requests and answers are copied
 * from the bytes into a local struct, and nullopt is given for one that fails a check. A reason is
 * filtered when an answer is made and tested again when it is parsed, with the same printable().
 */
#include "helper_contract/search_helper_protocol.h"

#include <algorithm>
#include <cstring>

namespace tav::searchhelper {
namespace {

// Bytes from 0x80 up fail whether char is signed (negative) or unsigned (above 126).
bool printable(char c) { return c >= 32 && c <= 126; }

}  // namespace

std::optional<Request> parseRequest(std::span<const uint8_t> bytes) {
    Request request;
    if (bytes.size() != sizeof request) return std::nullopt;
    std::memcpy(&request, bytes.data(), sizeof request);
    if (request.magic != requestMagic) return std::nullopt;
    return request;
}

Answer makeAnswer(uint32_t sequence, Outcome outcome, std::string_view reason) {
    Answer answer;
    answer.sequence = sequence;
    answer.outcome = static_cast<uint32_t>(outcome);
    // The cut to reasonCapacity keeps the memcpy below inside the array. A full 240-byte reason
    // has no terminating zero, so readers must go by reasonLength.
    const std::string text = printableText(reason, reasonCapacity);
    answer.reasonLength = static_cast<uint32_t>(text.size());
    std::memcpy(answer.reason, text.data(), text.size());
    return answer;
}

std::optional<ParsedAnswer> parseAnswer(std::span<const uint8_t> bytes, uint32_t expectedSequence) {
    Answer answer;
    if (bytes.size() != sizeof answer) return std::nullopt;
    std::memcpy(&answer, bytes.data(), sizeof answer);
    if (answer.magic != answerMagic || answer.sequence != expectedSequence) return std::nullopt;
    if (answer.outcome < static_cast<uint32_t>(Outcome::returned) ||
        answer.outcome > static_cast<uint32_t>(Outcome::noMemory))
        return std::nullopt;
    // Must come before the string_view, which would otherwise reach past the array.
    if (answer.reasonLength > reasonCapacity) return std::nullopt;
    const std::string_view reason(answer.reason, answer.reasonLength);
    if (!std::all_of(reason.begin(), reason.end(), printable)) return std::nullopt;
    return ParsedAnswer{static_cast<Outcome>(answer.outcome), std::string(reason)};
}

std::string printableText(std::string_view text, size_t limit) {
    std::string result(text.substr(0, limit));
    std::replace_if(
        result.begin(), result.end(), [](char c) { return !printable(c); }, '?');
    return result;
}

}  // namespace tav::searchhelper
