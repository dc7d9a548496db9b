#pragma once
// A file the preview writes: every write and the close are checked, and a
// regular file that was not finished without error is removed again.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tav::preview {

class OutputFile {
public:
    explicit OutputFile(std::string path);  // raises PreviewError
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);  // raises PreviewError
    uint64_t written() const { return written_; }
    const std::string& path() const { return path_; }

    // Closes the file; raises PreviewError (and removes it) on any failure.
    void finish();

private:
    [[noreturn]] void fail(int error);
    void discard();

    std::string path_;
    std::FILE* file_ = nullptr;
    uint64_t written_ = 0;
    bool regular_ = false;
};

}  // namespace tav::preview
