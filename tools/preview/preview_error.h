#pragma once
// Failures of the preview tool: bad input, unusable output, bad options.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace tav::preview {

class PreviewError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A printer stream the preview cannot follow; `offset` is the byte where the
// offending command begins (0 = the first byte of the stream).
class StreamError : public PreviewError {
public:
    StreamError(size_t offset, const std::string& what)
        : PreviewError("offset " + std::to_string(offset) + ": " + what), offset_(offset) {}
    size_t offset() const { return offset_; }

private:
    size_t offset_;
};

}  // namespace tav::preview
