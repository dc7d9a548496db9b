#pragma once
// Taking typed values off the front of a fuzz input. Every read is defined
// for every input: past the end, numbers read as 0 and byte strings as empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tav::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - at_; }

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    // `bytes` bytes, little-endian.
    uint64_t number(int bytes) {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(byte()) << (8 * i);
        return value;
    }

    // A length byte, then up to that many bytes.
    std::string shortString() { return bytes(byte()); }

    // A 16-bit length, then up to that many bytes.
    std::string string() { return bytes(static_cast<size_t>(number(2))); }

    std::string bytes(size_t count) {
        if (count > remaining()) count = remaining();
        std::string out(reinterpret_cast<const char*>(data_ + at_), count);
        at_ += count;
        return out;
    }

    std::string rest() { return bytes(remaining()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A broken invariant: names it and aborts, so that the fuzzer keeps the input
// and the corpus replay fails.
[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
    std::abort();
}

}  // namespace tav::fuzz

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : ::tav::fuzz::fail(#condition, __FILE__, __LINE__))
