#pragma once
// Files in the current directory (or a directory given), by plain name, on
// Linux.
//
// A name must be a plain file name: no "/" and not "." or "..". It is opened
// relative to the current directory; a link the user put there is followed,
// but a missing product file is created only where no name stands at all, so
// nothing is created through a dangling link. Only regular files are opened:
// a name is first located without opening what it names (O_PATH) and looked
// at, so that a FIFO or a device in its place is refused before anything
// opens it (no blocking, no driver's open run for nothing).
//
// The operating system's failures become the numbers of the error table:
//   53 not found (ENOENT)            76 path not found (ENOTDIR, ENXIO)
//   75 access denied (EACCES, EPERM, EISDIR, ELOOP, ETXTBSY, EBUSY, a file
//      that is not a regular file; and any failure not named here)
//   67 too many files (EMFILE, ENFILE)   7 out of memory (ENOMEM)
//   70 write-protected (EROFS)       72 media error (EIO)
//   61 disk full (ENOSPC, EDQUOT)    64 bad file name (ENAMETOOLONG, EINVAL,
//      and a name that is not a plain file name)
#include <fcntl.h>

#include <memory>
#include <string>

#include "platform/devices.h"

namespace tav {

class LinuxFileSystem : public FileSystem {
public:
    // The current directory, as it is at each open.
    LinuxFileSystem() = default;
    // The directory at `path`, held open from here on; when it cannot be
    // opened, the error of the table (53, 76, 75 ...).
    explicit LinuxFileSystem(const std::string& path);
    ~LinuxFileSystem() override;
    LinuxFileSystem(const LinuxFileSystem&) = delete;
    LinuxFileSystem& operator=(const LinuxFileSystem&) = delete;

    std::unique_ptr<RecordFile> openRecordFile(const std::string& name) override;
    std::unique_ptr<RecordFile> openRecordFileForReading(const std::string& name) override;
    std::unique_ptr<InputFile> openForReading(const std::string& name) override;
    // The target of the link .tavomire-set in the current directory.
    std::string fileSetVersion() override;

    // The error number for an errno value.
    static int errorNumberFor(int error);

private:
    int directory_ = AT_FDCWD;
};

}  // namespace tav
