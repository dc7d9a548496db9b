/*
 * Reads an input in pieces and can replay the same bytes. A regular file is replayed by seeking;
 * for other input keepForSecondReading opens a temporary copy, which read fills and rewind puts in
 * the input's place. The bytes counted on the first reading limit the second.
 */
#include "tools/preview/input_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "tools/preview/preview_error.h"

namespace tav::preview {
namespace {

// An unlinked temporary file: nobody else can open it, and it goes when closed.
std::FILE* anonymousFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/tavomire-preview-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs the string's own writable buffer.
    const int fd = mkstemp(path.data());
    if (fd < 0) return nullptr;
    unlink(path.c_str());
    std::FILE* file = fdopen(fd, "w+b");
    // fdopen takes over the descriptor only when it succeeds.
    if (file == nullptr) close(fd);
    return file;
}

}  // namespace

InputStream::InputStream(const std::string& path) : name_(path == "-" ? "standard input" : path) {
    errno = 0;
    file_ = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) throw InputError("cannot read " + name_ + ": " + std::strerror(errno));
    ownFile_ = path != "-";
    struct stat status {};
    seekable_ = fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode);
}

InputStream::~InputStream() {
    if (ownFile_) std::fclose(file_);
    if (copy_ != nullptr) std::fclose(copy_);
}

void InputStream::keepForSecondReading() {
    if (seekable_ || copy_ != nullptr) return;
    errno = 0;
    copy_ = anonymousFile();
    if (copy_ == nullptr) {
        throw PreviewError("cannot keep a copy of " + name_ + " in a temporary file: " + std::strerror(errno));
    }
}

std::span<const uint8_t> InputStream::read() {
    // On the first reading left_ is UINT64_MAX, so the buffer size decides. For 100000 bytes the
    // second reading asks for 65536, then 34464, then returns empty without touching the file,
    // even if it has grown.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer_, left_));
    if (want == 0) return {};
    errno = 0;
    const size_t got = std::fread(buffer_, 1, want, file_);
    if (got == 0 && std::ferror(file_)) {
        throw PreviewError("cannot read " + name_ + ": " + std::strerror(errno != 0 ? errno : EIO));
    }
    if (left_ != UINT64_MAX) {
        left_ -= got;
        if (got == 0 && left_ != 0) throw PreviewError(name_ + " changed while it was read");
    } else {
        firstReading_ += got;
        if (copy_ != nullptr && got > 0) {
            if (firstReading_ > largestCopy) {
                throw PreviewError(name_ + " holds more than " + std::to_string(largestCopy >> 20) +
                                   " MiB, more than is kept of a stream that can be read only once; save it to a "
                                   "file and preview the file");
            }
            if (std::fwrite(buffer_, 1, got, copy_) != got) {
                throw PreviewError("cannot keep a copy of " + name_ +
                                   " in a temporary file: " + std::strerror(errno != 0 ? errno : EIO));
            }
        }
    }
    // The span points into buffer_, so the next read overwrites it.
    return {buffer_, got};
}

void InputStream::rewind() {
    if (copy_ != nullptr) {
        if (ownFile_) std::fclose(file_);
        // The copy becomes an owned input, and copy_ is cleared so that the destructor closes it
        // once.
        file_ = copy_;
        ownFile_ = true;
        copy_ = nullptr;
    }
    errno = 0;
    // C requires a seek or a flush between writing a stream and reading it; this seek also writes
    // out what the copy still has buffered.
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
        throw PreviewError("cannot read " + name_ + " again: " + std::strerror(errno != 0 ? errno : EIO));
    }
    std::clearerr(file_);
    left_ = firstReading_;
}

}  // namespace tav::preview
