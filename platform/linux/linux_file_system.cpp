#include "platform/linux/linux_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "base/program_error.h"

namespace tav {
namespace {

constexpr long positionOpen = pos::fileOpen;
constexpr long positionRead = pos::fileRead;
constexpr long positionName = pos::fileName;
constexpr long positionKind = pos::fileKind;

std::string describe(const std::string& name, const char* what, int error) {
    return name + ": " + what + ": " + std::strerror(error);
}

bool plainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void raiseOpenError(const std::string& name, int error) {
    raiseError(LinuxFileSystem::errorNumberFor(error), positionOpen, describe(name, "cannot open", error));
}

[[noreturn]] void raiseNotRegular(const std::string& name) {
    raiseError(err::accessDenied, positionKind, name + ": not a regular file");
}

int retried(const std::function<int()>& open) {
    int fd;
    do {
        fd = open();
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens for use the regular file that `located` (O_PATH) stands for, through
// /proc/self/fd, so that it is that very file; where /proc is missing, by its
// name again, refused unless it is still the same file.
int reopen(int directory, int located, const struct stat& found, const std::string& name, int flags) {
    const int how = (flags & ~O_CREAT) | O_CLOEXEC | O_NOCTTY;
    const std::string own = "/proc/self/fd/" + std::to_string(located);
    int fd = retried([&] { return ::open(own.c_str(), how); });
    if (fd < 0 && errno == ENOENT) fd = retried([&] { return ::openat(directory, name.c_str(), how | O_NONBLOCK); });
    if (fd < 0) {
        const int error = errno;
        ::close(located);
        raiseOpenError(name, error);
    }
    ::close(located);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != found.st_dev ||
        info.st_ino != found.st_ino) {
        ::close(fd);
        raiseNotRegular(name);
    }
    return fd;
}

// Opens `name` in `directory`; the descriptor is a regular file.
// A link in the directory is followed, as the user put it there; the file it
// leads to is first only located (O_PATH) and looked at, so that a device or
// a FIFO in its place is refused before anything opens it. A missing file is
// created only where no name stands at all (O_EXCL), so that nothing is ever
// created through a dangling link.
int openPlain(int directory, const std::string& name, int flags) {
    if (!plainFileName(name)) raiseError(err::badFileName, positionName, "not a plain file name: \"" + name + "\"");
    const int located = retried([&] { return ::openat(directory, name.c_str(), O_PATH | O_CLOEXEC); });
    if (located < 0) {
        const int error = errno;
        if (error != ENOENT || (flags & O_CREAT) == 0) raiseOpenError(name, error);
        const int created = retried([&] {
            return ::openat(directory, name.c_str(), flags | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        });
        if (created < 0) raiseOpenError(name, errno);
        return created;
    }
    struct stat found {};
    if (::fstat(located, &found) != 0 || !S_ISREG(found.st_mode)) {
        ::close(located);
        raiseNotRegular(name);
    }
    return reopen(directory, located, found, name, flags);
}

class LinuxRecordFile : public RecordFile {
public:
    LinuxRecordFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    std::vector<uint8_t> readAt(uint64_t offset, size_t count) override {
        std::vector<uint8_t> bytes(count);
        size_t got = 0;
        while (got < count) {
            ssize_t n = ::pread(fd_.get(), bytes.data() + got, count - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                int error = errno;
                if (error == EINVAL || error == EOVERFLOW) break;  // an offset past anything the file can hold
                raiseError(LinuxFileSystem::errorNumberFor(error), positionRead, describe(name_, "cannot read", error));
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }

private:
    Descriptor fd_;
    std::string name_;
};

class LinuxInputFile : public InputFile {
public:
    LinuxInputFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    size_t read(uint8_t* buffer, size_t count) override {
        for (;;) {
            ssize_t n = ::read(fd_.get(), buffer, count);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno == EINTR) continue;
            int error = errno;
            raiseError(LinuxFileSystem::errorNumberFor(error), positionRead, describe(name_, "cannot read", error));
        }
    }

private:
    Descriptor fd_;
    std::string name_;
};

}  // namespace

int LinuxFileSystem::errorNumberFor(int error) {
    switch (error) {
    case ENOENT: return err::fileNotFound;
    case ENOTDIR:
    case ENXIO: return err::pathNotFound;
    case EMFILE:
    case ENFILE: return err::tooManyFiles;
    case ENOMEM: return err::outOfMemory;
    case EROFS: return err::diskWriteProtected;
    case EIO: return err::diskMediaError;
    case ENOSPC:
    case EDQUOT: return err::diskFull;
    case ENAMETOOLONG:
    case EINVAL: return err::badFileName;
    default: return err::accessDenied;  // EACCES, EPERM, EISDIR, ELOOP, EEXIST, ETXTBSY, EBUSY and the rest
    }
}

LinuxFileSystem::LinuxFileSystem(const std::string& path) {
    do {
        directory_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (directory_ < 0 && errno == EINTR);
    if (directory_ < 0) {
        const int error = errno;
        directory_ = AT_FDCWD;
        raiseError(errorNumberFor(error), positionOpen, describe(path, "cannot open", error));
    }
}

LinuxFileSystem::~LinuxFileSystem() {
    if (directory_ >= 0) ::close(directory_);
}

std::unique_ptr<RecordFile> LinuxFileSystem::openRecordFile(const std::string& name) {
    return std::make_unique<LinuxRecordFile>(openPlain(directory_, name, O_RDWR | O_CREAT), name);
}

std::unique_ptr<RecordFile> LinuxFileSystem::openRecordFileForReading(const std::string& name) {
    return std::make_unique<LinuxRecordFile>(openPlain(directory_, name, O_RDONLY), name);
}

std::string LinuxFileSystem::fileSetVersion() {
    char target[256];
    const ssize_t length = ::readlinkat(directory_, ".tavomire-set", target, sizeof target);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

std::unique_ptr<InputFile> LinuxFileSystem::openForReading(const std::string& name) {
    return std::make_unique<LinuxInputFile>(openPlain(directory_, name, O_RDONLY), name);
}

}  // namespace tav
