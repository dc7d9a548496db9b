#pragma once
// The printer stream as it is read: a file or standard input, in pieces, so
// that memory does not grow with the stream.  When the stream must be read
// twice, input that cannot be read again (a pipe, a terminal, a device) is
// copied to a temporary file on the first reading, up to largestCopy.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace tav::preview {

inline constexpr uint64_t largestCopy = uint64_t{1} << 30;

class InputStream {
public:
    explicit InputStream(const std::string& path);  // "-": standard input; raises PreviewError
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Before the first read: the stream will be read a second time.
    void keepForSecondReading();
    // The next piece, empty at the end of the stream.  Raises PreviewError.
    std::span<const uint8_t> read();
    // Starts the second reading: the same bytes as the first.
    void rewind();

    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::FILE* file_ = nullptr;
    bool ownFile_ = false;
    bool seekable_ = false;
    std::FILE* copy_ = nullptr;   // what the first reading read, when the input cannot be read again
    uint64_t firstReading_ = 0;   // bytes the first reading read
    uint64_t left_ = UINT64_MAX;  // bytes the second reading may still read
    uint8_t buffer_[65536];
};

}  // namespace tav::preview
