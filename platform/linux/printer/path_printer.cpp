// Printers named by a path: a character device, a serial port, a FIFO or a
// capture file. The path is opened afresh for every run, so a capture file
// moved away between runs is not followed and a device is held only while
// a run prints. The run holds an exclusive lock on what it opened; a busy
// device (the USB and parallel drivers allow one open at a time) or a lock
// held by another run means the printer is busy.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "base/program_error.h"
#include "platform/linux/printer/descriptor_printer.h"
#include "platform/printer_destination.h"

namespace tav {

namespace {

bool underDev(const std::string& path) { return path.rfind("/dev/", 0) == 0; }

// The cause names the destination already: its directory needs no name of its own.
std::string directoryOf(const std::string& path) {
    return path.find('/') == std::string::npos ? "the current directory" : "its directory";
}

std::string groupName(gid_t gid) {
    std::vector<char> buffer(4096);
    group entry{}, *found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
    return std::to_string(gid);
}

std::string userName() {
    std::vector<char> buffer(4096);
    passwd entry{}, *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
    return "USER";
}

std::string permissionWords(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return "permission denied: the user may not create a file in " + directoryOf(path);
    if (S_ISCHR(info.st_mode) && (info.st_mode & S_IWGRP)) {
        const std::string group = groupName(info.st_gid);
        return "permission denied: the user is not in group " + group + " (adduser " + userName() + " " + group +
               ", then log in again)";
    }
    if (S_ISCHR(info.st_mode)) return "permission denied: only the device's owner may write to it";
    return "permission denied: the user may not write to it";
}

[[noreturn]] void refuseOpen(int error, const std::string& path, const PrinterRun& run) {
    std::string words;
    struct stat info {};
    const bool isFifo = ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    switch (error) {
    case ENOENT:
        words = underDev(path) ? "no such device: the printer is unplugged or switched off"
                               : directoryOf(path) + " does not exist";
        break;
    case ENOTDIR: words = "a part of the path is not a directory"; break;
    case EACCES:
    case EPERM: words = permissionWords(path); break;
    case EISDIR: words = "this is a directory, not a printer"; break;
    case ENXIO:
    case ENODEV:
        words = isFifo ? "no program reads the FIFO (is the virtual printer running?)"
                       : "the device does not answer: the printer is unplugged or switched off";
        break;
    case EROFS: words = "the file system is read-only"; break;
    case ENOSPC:
    case EDQUOT: raisePrinterFault(err::diskFull, pos::printerOpen, run.name, "the disk is full");
    case ELOOP: words = "too many links in a row"; break;
    case EMFILE:
    case ENFILE: words = "too many files are open"; break;
    default: words = systemWords(error); break;
    }
    raisePrinterFault(err::deviceIoError, pos::printerOpen, run.name, words);
}

int openRetrying(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens for appending. A character device (a USB printer, a serial port) is
// opened for reading as well where it allows, so that a printer that answers
// can be read back; one that may only be written is opened for writing. A
// missing file is created only where no name stands at all (O_EXCL), so that
// nothing is ever created through a dangling link; a missing node under
// /dev/ means an unplugged printer and is never created.
int openDestination(const std::string& path, const PrinterRun& run) {
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_APPEND;
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && S_ISCHR(named.st_mode)) {
        const int fd = openRetrying(path, (flags & ~O_ACCMODE) | O_RDWR);
        if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS && errno != EINVAL)) return fd;
    }
    int fd = openRetrying(path, flags);
    if (fd < 0 && errno == ENOENT && !underDev(path)) {
        fd = openRetrying(path, flags | O_CREAT | O_EXCL);
        if (fd < 0 && errno == EEXIST) {
            struct stat link {};
            if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
                std::vector<char> target(4096);
                const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
                const std::string to = n > 0 ? std::string(target.data(), static_cast<size_t>(n)) : std::string("?");
                raisePrinterFault(err::deviceIoError, pos::printerOpen, run.name,
                                  "a link to a missing file; no file is created through a link (it points to " +
                                      shownDestination(to) + ")");
            }
            fd = openRetrying(path, flags);  // someone else created it meanwhile
        }
    }
    return fd;
}

}  // namespace

std::unique_ptr<PrinterLink> openPathPrinter(const std::string& path, const PrinterRun& run) {
    const int fd = openDestination(path, run);
    if (fd < 0) {
        if (errno == EBUSY) return nullptr;  // a device another program has open
        refuseOpen(errno, path, run);
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode))) {
        ::close(fd);
        raisePrinterFault(err::deviceIoError, pos::printerOpen, run.name, "this is not a device, FIFO or file");
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return nullptr;
    }
    using Kind = DescriptorPrinter::Kind;
    if (S_ISFIFO(info.st_mode)) return std::make_unique<DescriptorPrinter>(fd, Kind::fifo, run);
    if (S_ISREG(info.st_mode)) return std::make_unique<DescriptorPrinter>(fd, Kind::file, run);
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) return std::make_unique<DescriptorPrinter>(fd, Kind::device, run);
    // A serial port: bytes go out unchanged (no output processing, no echo)
    // and what the printer answers is read unchanged as it comes; the
    // speed and flow control stay as the administrator set them. What it
    // said before the run (a late answer to an earlier run) is dropped.
    termios raw = modes;
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | ICRNL | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    tcsetattr(fd, TCSANOW, &raw);
    tcflush(fd, TCIFLUSH);
    return std::make_unique<DescriptorPrinter>(fd, Kind::serial, run, modes);
}

}  // namespace tav
