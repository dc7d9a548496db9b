/*
 * Writes a file and keeps it only once finish has succeeded. While file_ is set the file counts as
 * unfinished, and the destructor closes and discards it; a failed write does the same through
 * fail, then raises the error. No write may follow finish, as file_ is null by then.
 */
#include "tools/preview/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "tools/preview/preview_error.h"

namespace tav::preview {

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    errno = 0;
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) throw PreviewError("cannot write " + path_ + ": " + std::strerror(errno));
    struct stat status {};
    regular_ = fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode);
}

// Only a regular file is taken away again: OUTPUT may name a device.
void OutputFile::discard() {
    if (regular_) std::remove(path_.c_str());
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
        discard();
    }
}

void OutputFile::fail(int error) {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    discard();
    throw PreviewError("cannot write " + path_ + ": " + std::strerror(error != 0 ? error : EIO));
}

void OutputFile::write(std::string_view bytes) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(errno);
    written_ += bytes.size();
}

void OutputFile::finish() {
    errno = 0;
    // Buffered bytes may fail only here, so the flush is checked apart and its error wins over one
    // from fclose.
    const bool flushed = std::fflush(file_) == 0;
    int error = flushed ? 0 : errno;
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (!flushed || error != 0) {
        discard();
        throw PreviewError("cannot write " + path_ + ": " + std::strerror(error != 0 ? error : EIO));
    }
}

}  // namespace tav::preview
