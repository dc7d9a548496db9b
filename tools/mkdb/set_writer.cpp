#include "tools/mkdb/set_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/message_text.h"

namespace tav::mkdb {
namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i ? separator : "") + parts[i];
    return text;
}

[[noreturn]] void failWith(const std::string& what, int error) {
    throw SetWriteError(what + ": " + std::strerror(error));
}

std::string randomSuffix() {
    static std::random_device device;
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 10; ++i) suffix += letters[device() % (sizeof letters - 1)];
    return suffix;
}

// One file of the set on its way into the directory.
struct Slot {
    const CompanionFile* file = nullptr;
    std::string temporary;     // the hidden name the new file is written under
    std::string setAside;      // the hidden name reserved for the old file
    bool oldThere = false;     // a file of this name stood in the directory
    bool oldSetAside = false;  // ... and now stands under setAside
    bool placed = false;       // the new file has its name
};

class SetWriter {
public:
    SetWriter(const std::string& directory, const std::vector<CompanionFile>& files, const SetWriteOptions& options)
        : directory_(directory), shown_(quotedForMessage(directory, 200)), options_(options) {
        for (const CompanionFile& file : files) {
            Slot slot;
            slot.file = &file;
            slots_.push_back(std::move(slot));
        }
    }
    ~SetWriter() {
        if (dir_ >= 0) ::close(dir_);
    }
    SetWriter(const SetWriter&) = delete;
    SetWriter& operator=(const SetWriter&) = delete;

    std::vector<std::string> write() {
        openDirectory();
        try {
            findOldFiles();
            for (Slot& slot : slots_) writeTemporary(slot);
            for (Slot& slot : slots_) reserveSetAside(slot);
            for (Slot& slot : slots_) putInPlace(slot);
            syncDirectory();
        } catch (...) {
            const std::vector<std::string> problems = undo();
            if (problems.empty()) throw;
            std::string message = "a step failed";
            try {
                throw;
            } catch (const std::exception& e) {
                message = e.what();
            } catch (...) {}
            throw SetWriteError(message + "; undoing the steps before it failed too: " + joined(problems, "; "));
        }
        return tidy();
    }

private:
    void step(const std::string& name) {
        if (options_.beforeStep) options_.beforeStep(name);
    }
    std::string name(const Slot& slot) const { return slot.file->name; }

    void openDirectory() {
        if (directory_.empty()) throw SetWriteError("the directory name is empty");
        int made = ::mkdir(directory_.c_str(), 0777);
        if (made != 0 && errno == ENOENT) {
            std::filesystem::path path(directory_);
            if (!path.has_filename()) path = path.parent_path();
            std::error_code ec;
            std::filesystem::create_directories(path.parent_path(), ec);
            if (ec) throw SetWriteError("cannot create the directories of " + shown_ + ": " + ec.message());
            made = ::mkdir(directory_.c_str(), 0777);
        }
        if (made == 0)
            created_ = true;
        else if (errno != EEXIST)
            failWith("cannot create the directory " + shown_, errno);
        dir_ = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_ < 0) failWith("cannot open the directory " + shown_, errno);
    }

    void findOldFiles() {
        std::vector<std::string> there;
        for (Slot& slot : slots_) {
            struct stat status;
            if (::fstatat(dir_, name(slot).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
                slot.oldThere = true;
                there.push_back(name(slot));
            } else if (errno != ENOENT) {
                failWith("cannot look at " + name(slot) + " in " + shown_, errno);
            }
        }
        if (!there.empty() && !options_.replace) throw SetAlreadyThere(directory_, there);
    }

    // A new hidden file "." + stem + "." + a random suffix; never a name that stands.
    int createHidden(const std::string& stem, std::string& createdName) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = "." + stem + "." + randomSuffix();
            const int fd =
                ::openat(dir_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                createdName = candidate;
                return fd;
            }
            if (errno != EEXIST) failWith("cannot create a file in " + shown_, errno);
        }
        failWith("cannot create a file in " + shown_, EEXIST);
    }

    void writeTemporary(Slot& slot) {
        const std::string what = "cannot write " + name(slot) + " into " + shown_;
        step("write " + name(slot));
        const int fd = createHidden(name(slot), slot.temporary);
        try {
            const std::vector<uint8_t>& bytes = slot.file->bytes;
            for (size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) failWith(what, n < 0 ? errno : ENOSPC);
                done += static_cast<size_t>(n);
            }
            step("sync " + name(slot));
            if (::fsync(fd) != 0) failWith(what, errno);
            step("close " + name(slot));
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (::close(fd) != 0) failWith(what, errno);
    }

    void reserveSetAside(Slot& slot) {
        if (!slot.oldThere) return;
        step("reserve " + name(slot));
        ::close(createHidden(name(slot) + ".old", slot.setAside));
    }

    void putInPlace(Slot& slot) {
        if (slot.oldThere) {
            step("set aside " + name(slot));
            if (::renameat(dir_, name(slot).c_str(), dir_, slot.setAside.c_str()) != 0)
                failWith("cannot set the old " + name(slot) + " in " + shown_ + " aside", errno);
            slot.oldSetAside = true;
        }
        step("rename " + name(slot));
        // No-replace, so that a file that appeared meanwhile is never lost.
        int result = ::renameat2(dir_, slot.temporary.c_str(), dir_, name(slot).c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS))
            result = ::renameat(dir_, slot.temporary.c_str(), dir_, name(slot).c_str());
        if (result != 0) failWith("cannot give " + name(slot) + " its name in " + shown_, errno);
        slot.placed = true;
    }

    void syncDirectory() {
        step("sync the directory");
        if (::fsync(dir_) != 0) failWith("cannot sync the directory " + shown_, errno);
        if (!created_) return;
        step("sync the parent directory");
        const int parent = ::openat(dir_, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0) failWith("cannot open the directory that holds " + shown_, errno);
        const int synced = ::fsync(parent);
        const int error = errno;
        ::close(parent);
        if (synced != 0) failWith("cannot sync the directory that holds " + shown_, error);
    }

    // Takes every step back, newest first; what could not be taken back.
    std::vector<std::string> undo() {
        std::vector<std::string> problems;
        auto remove = [&](const std::string& entry, const std::string& what) {
            if (!entry.empty() && ::unlinkat(dir_, entry.c_str(), 0) != 0 && errno != ENOENT)
                problems.push_back(what + " " + entry + " stays in " + shown_ + ": " + std::strerror(errno));
        };
        for (auto slot = slots_.rbegin(); slot != slots_.rend(); ++slot) {
            if (slot->oldSetAside) {
                if (::renameat(dir_, slot->setAside.c_str(), dir_, name(*slot).c_str()) != 0)
                    problems.push_back("the old " + name(*slot) + " stays in " + shown_ + " as " + slot->setAside +
                                       ": " + std::strerror(errno));
                if (!slot->placed) remove(slot->temporary, "the new file");
            } else {
                remove(slot->placed ? name(*slot) : slot->temporary, "the new file");
                remove(slot->setAside, "the empty file");
            }
        }
        ::fsync(dir_);
        if (created_ && problems.empty()) {
            ::close(dir_);
            dir_ = -1;
            if (::rmdir(directory_.c_str()) != 0)
                problems.push_back("the new directory " + shown_ + " stays: " + std::strerror(errno));
        }
        return problems;
    }

    // After the new set stands: the set-aside old files go.
    std::vector<std::string> tidy() {
        std::vector<std::string> problems;
        for (const Slot& slot : slots_) {
            if (slot.oldSetAside && ::unlinkat(dir_, slot.setAside.c_str(), 0) != 0)
                problems.push_back("the old " + name(slot) + " stays in " + shown_ + " as " + slot.setAside + ": " +
                                   std::strerror(errno));
        }
        ::fsync(dir_);
        return problems;
    }

    std::string directory_, shown_;
    const SetWriteOptions& options_;
    std::vector<Slot> slots_;
    int dir_ = -1;
    bool created_ = false;
};

}  // namespace

int createNewFile(int directoryFd, const std::string& name) {
    return ::openat(directoryFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

SetAlreadyThere::SetAlreadyThere(const std::string& directory, std::vector<std::string> names)
    : SetWriteError(quotedForMessage(directory, 200) + " already holds " + joined(names, ", ")),
      names(std::move(names)) {}

std::vector<std::string> writeCompanionSet(const std::string& directory, const std::vector<CompanionFile>& files,
                                           const SetWriteOptions& options) {
    return SetWriter(directory, files, options).write();
}

}  // namespace tav::mkdb
