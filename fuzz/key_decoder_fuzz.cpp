// The key decoder over any byte sequences arriving at any times.
//
// Input: a list of steps, each an operation byte and its arguments:
//   0 (and any other value) feed: a time step byte (x 0.25 ms), a length
//     byte and that many bytes;
//   1 advance: a time step byte;
//   2 settle: advance to the pending deadline, if any;
//   3 clear;
//   4 type: a pause of more than the escape time-out, then one byte
//     (made printable ASCII) on its own: whatever came before has had its
//     time, so the byte must be that character, the last key taken.
// Keys are taken after every step. A second decoder receives every feed one
// byte at a time at the same moment: it must produce exactly the same keys.
// Every key is a character or an extended key, never more keys than bytes,
// a pending deadline always lies in the future, and settling at the deadline
// leaves nothing pending.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/terminal/key_decoder.h"

namespace {

using tav::KeyDecoder;
using tav::KeyEvent;

std::vector<KeyEvent> takeAll(KeyDecoder& decoder) {
    std::vector<KeyEvent> keys;
    while (decoder.keyWaiting()) {
        keys.push_back(decoder.take());
        FUZZ_CHECK(!keys.back().isNone());
    }
    FUZZ_CHECK(decoder.take().isNone());
    return keys;
}

void checkDeadline(const KeyDecoder& decoder, double nowMs) {
    if (auto deadline = decoder.deadlineMs()) {
        FUZZ_CHECK(*deadline > nowMs);
        FUZZ_CHECK(*deadline <= nowMs + KeyDecoder::escapeTimeoutMs);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tav::fuzz::FuzzInput in(data, size);
    KeyDecoder whole, split;
    double now = 0;
    size_t bytesSinceClear = 0, keysSinceClear = 0;
    bool sawInterrupt = false;
    while (in.remaining() > 0) {
        const uint8_t op = in.byte();
        switch (op & 7) {
        default: {
            now += in.byte() * 0.25;
            const std::string bytes = in.shortString();
            whole.feed(bytes, now);
            if (bytes.empty()) split.feed(bytes, now);
            for (char c : bytes) split.feed(std::string(1, c), now);
            bytesSinceClear += bytes.size();
            sawInterrupt = sawInterrupt || bytes.find('\x03') != std::string::npos;
            break;
        }
        case 1:
            now += in.byte() * 0.25;
            whole.advance(now);
            split.advance(now);
            break;
        case 2:
            FUZZ_CHECK(whole.deadlineMs() == split.deadlineMs());
            if (auto deadline = whole.deadlineMs()) {
                now = *deadline;
                whole.advance(now);
                split.advance(now);
                FUZZ_CHECK(!whole.deadlineMs() && !split.deadlineMs());
            }
            break;
        case 4: {
            now += KeyDecoder::escapeTimeoutMs + 1 + in.byte();
            const char c = static_cast<char>(0x20 + in.byte() % 0x5F);
            whole.feed(std::string(1, c), now);
            split.feed(std::string(1, c), now);
            bytesSinceClear += 1;
            checkDeadline(whole, now);
            std::vector<KeyEvent> keys = takeAll(whole);
            FUZZ_CHECK(keys == takeAll(split));
            FUZZ_CHECK(!keys.empty() && keys.back() == KeyEvent::character(static_cast<uint8_t>(c)));
            FUZZ_CHECK(!whole.deadlineMs());
            keysSinceClear += keys.size();
            break;
        }
        case 3:
            whole.clear();
            split.clear();
            FUZZ_CHECK(!whole.keyWaiting() && !whole.deadlineMs());
            bytesSinceClear = keysSinceClear = 0;
            break;
        }
        checkDeadline(whole, now);
        checkDeadline(split, now);
        const std::vector<KeyEvent> keys = takeAll(whole);
        FUZZ_CHECK(keys == takeAll(split));
        keysSinceClear += keys.size();
        FUZZ_CHECK(keysSinceClear <= bytesSinceClear);
        FUZZ_CHECK(whole.interruptRequested() == sawInterrupt);
        FUZZ_CHECK(split.interruptRequested() == sawInterrupt);
    }
    return 0;
}
