#pragma once
// A printer stream the ESC/P model cannot follow; `offset` is the byte where
// the offending command begins (0 = the first byte of the stream).
#include <cstddef>
#include <stdexcept>
#include <string>

namespace tav::escp {

class StreamError : public std::runtime_error {
public:
    StreamError(size_t offset, const std::string& what)
        : std::runtime_error("offset " + std::to_string(offset) + ": " + what), offset_(offset) {}
    size_t offset() const { return offset_; }

private:
    size_t offset_;
};

}  // namespace tav::escp
