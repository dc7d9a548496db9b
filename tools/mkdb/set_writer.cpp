/*
 * Writes a set of files into a directory so that readers go from the old set to the new one by a
 * single rename. A visible name is a link through the standing-set link into a hidden folder, so
 * pointing that one link at another folder changes what the names show together. One SetWriter
 * does one run: it opens and locks the directory, clears up after earlier runs, fills and syncs a
 * new folder, turns the names into links, switches, and then removes the old folder. The fields
 * record which steps were done, and undo() reads them to take a failed run back.
 */
#include "tools/mkdb/set_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/message_text.h"

namespace tav::mkdb {
namespace {

constexpr const char* linkPrefix = ".tavomire-link-";  // + a suffix: a link on its way into place
// randomSuffix() makes names of this length and startAndSuffix() recognises them by it. With
// another length, recover() would no longer know the folders and links that earlier runs left, and
// standingFolder() would refuse the standing set.
constexpr size_t suffixLength = 10;

// The separator goes before each part but the first: "A" and "B" with ", " give "A, B", and an
// empty list gives an empty text.
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) text += (i ? separator : "") + parts[i];
    return text;
}

// The error number is passed in rather than read from errno here, so that a caller can save it
// before a clean-up call changes it, and can name an error that no call has set, such as ENOSPC or
// EEXIST.
[[noreturn]] void failWith(const std::string& what, int error) {
    throw SetWriteError(what + ": " + std::strerror(error));
}

// The dot is not among these letters, and startAndSuffix() depends on that to tell ".NAME." with a
// suffix from ".NAME.old." with one.
constexpr char suffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// sizeof counts the closing zero of the letters, hence the minus one: the remainder is 0 to 61, an
// index of one of the 62 letters. Ten of them give about 8.4e17 names, so a clash is rare, but the
// callers still try again on EEXIST.
std::string randomSuffix() {
    static std::random_device device;
    std::string suffix;
    for (size_t i = 0; i < suffixLength; ++i) suffix += suffixLetters[device() % (sizeof suffixLetters - 1)];
    return suffix;
}

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// `text` is `start` and then a suffix of randomSuffix().
bool startAndSuffix(const std::string& text, const std::string& start) {
    // The exact length is checked first. ".DATABASE.QAR.old." and ten letters is four characters
    // too long for the start ".DATABASE.QAR.", so a file set aside is not taken for a new file.
    return text.size() == start.size() + suffixLength && startsWith(text, start) &&
           text.find_first_not_of(suffixLetters, start.size()) == std::string::npos;
}

// Owns one file descriptor and closes it when it goes out of scope, also when an exception passes.
// Copying is deleted because two owners would close the same number twice; moving leaves -1
// behind, which lets openFolder() return one.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    ~Descriptor() { reset(); }
    // Where nothing is held, no close is made, so the errno of a failed open whose result is
    // passed in here is still there for the caller to report.
    void reset(int value = -1) {
        if (fd >= 0) ::close(fd);
        fd = value;
    }
};

// The entries of an open directory, but "." and "..".
std::vector<std::string> entriesOf(int directoryFd) {
    std::vector<std::string> names;
    // Opening "." anew gives the listing a read position of its own, and closedir() then closes
    // this descriptor and not the caller's. The names are gathered before the caller removes
    // anything, so the directory does not change under the listing. A directory that cannot be
    // listed gives an empty result, the same as an empty one.
    const int copy = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return names;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

// Holds the state of one run. write() may be called once: it moves the report out, and the flags
// that undo() reads are not set back.
class SetWriter {
public:
    SetWriter(const std::string& directory, const std::vector<CompanionFile>& files, const SetWriteOptions& options)
        : directory_(directory), shown_(quotedForMessage(directory, 200)), files_(files), options_(options) {}
    SetWriter(const SetWriter&) = delete;
    SetWriter& operator=(const SetWriter&) = delete;

    // The order matters. The lock comes before anything is read or changed, recover() before
    // findOldFiles() so that a file it puts back counts as standing, and the new folder is
    // complete and synced before a visible name is touched. The names become links while the
    // standing-set link still leads to the old set, so the switch is the one moment at which the
    // contents change.
    SetWriteReport write() {
        openDirectory();
        try {
            lock();
            standing_ = standingFolder();
            recover();
            findOldFiles();
            writeNewSet();
            for (const CompanionFile& file : files_) makeLink(file.name);
            switchSets();
            syncDirectory();
        } catch (...) {
            const std::vector<std::string> problems = undo();
            // Undone without trouble, the first exception goes on with its own type, so a caller
            // can still tell SetBusy or SetAlreadyThere from other failures. Otherwise the message
            // has to tell both what failed and what was left behind.
            if (problems.empty()) throw;
            std::string message = "a step failed";
            try {
                // Throwing again inside this handler is how the text of the first exception is
                // reached, since catch (...) gives no object to ask.
                throw;
            } catch (const std::exception& e) {
                message = e.what();
            } catch (...) {}
            throw SetWriteError(message + "; undoing the steps before it failed too: " + joined(problems, "; "));
        }
        // Outside the try on purpose: the new set stands by now, so an old folder that cannot be
        // removed is told in the report and does not undo the run.
        tidy();
        return std::move(report_);
    }

private:
    // Called just before the work it names. The calls are all made inside the try of write(), so
    // an exception from beforeStep is handled like a failure of that step and leads to undo().
    void step(const std::string& name) {
        if (options_.beforeStep) options_.beforeStep(name);
    }

    void openDirectory() {
        if (directory_.empty()) throw SetWriteError("the directory name is empty");
        // Making the directory first and looking at the error afterwards tells whether this run
        // created it, without a gap between a check and the creation. created_ later decides
        // whether the parent is synced and whether undo() removes the directory.
        int made = ::mkdir(directory_.c_str(), 0777);
        if (made != 0 && errno == ENOENT) {
            std::filesystem::path path(directory_);
            // A path that ends in a slash has no file name: "a/b/" becomes "a/b" here, so that the
            // parent made below is "a" and not "a/b" itself.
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
        // EEXIST also comes back when a plain file has the name; O_DIRECTORY makes the open fail
        // then.
        dir_.reset(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir_.fd < 0) failWith("cannot open the directory " + shown_, errno);
    }

    // The lock belongs to the open directory descriptor, so it lasts until dir_ is closed and
    // disappears with the process; no lock file can be left over. LOCK_NB makes a second writer
    // fail at once instead of waiting.
    void lock() {
        if (::flock(dir_.fd, LOCK_EX | LOCK_NB) == 0) return;
        if (errno == EWOULDBLOCK) throw SetBusy("another tavomire-mkdb is writing into " + shown_);
        failWith("cannot lock the directory " + shown_, errno);
    }

    // The folder the standing-set link names, or "" where there is none.
    std::string standingFolder() {
        char target[256];
        const ssize_t length = ::readlinkat(dir_.fd, standingSetLink, target, sizeof target - 1);
        if (length < 0 && errno == ENOENT) return {};
        // readlinkat() adds no closing zero, so the length makes the string. When the entry is no
        // link the call fails and the folder stays empty, which the check below refuses; only a
        // missing entry counts as "no standing set".
        const std::string folder = length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
        struct stat info {};
        if (!startAndSuffix(folder, setFolderPrefix) ||
            ::fstatat(dir_.fd, folder.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode))
            throw SetWriteError(std::string(standingSetLink) + " in " + shown_ +
                                " is not the link to a set's folder that tavomire-mkdb makes; nothing is written "
                                "while it stands");
        // The old folder is emptied after the switch: only one of this user's.
        struct stat link {};
        if (::fstatat(dir_.fd, standingSetLink, &link, AT_SYMLINK_NOFOLLOW) != 0 || link.st_uid != ::geteuid() ||
            info.st_uid != ::geteuid())
            throw SetWriteError(std::string(standingSetLink) + " in " + shown_ + " or the folder " + folder +
                                " it names belongs to another user; nothing is written while it stands");
        return folder;
    }

    // Why the entry `name`, which an earlier run of this user would have
    // left as a `kind` (S_IFDIR, S_IFLNK or S_IFREG), is not to be touched,
    // or "" when it is that run's own. A name that is a link where none was
    // left, or that belongs to another user, is never removed or followed.
    std::string notOurs(const std::string& name, mode_t kind) const {
        // AT_SYMLINK_NOFOLLOW looks at the entry itself, so a link is judged as a link and not as
        // what it leads to. An entry that cannot be looked at gives "", and the caller's own call
        // on it then fails or finds nothing.
        struct stat info {};
        if (::fstatat(dir_.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
        if ((info.st_mode & S_IFMT) != kind)
            return "left " + name + " in " + shown_ + " alone: it is " + kindOf(info.st_mode & S_IFMT) +
                   ", where tavomire-mkdb leaves " + kindOf(kind);
        if (info.st_uid != ::geteuid())
            return "left " + name + " in " + shown_ + " alone: it belongs to user " + std::to_string(info.st_uid) +
                   ", not to this one";
        return {};
    }

    static std::string kindOf(mode_t kind) {
        return kind == S_IFDIR ? "a folder" : kind == S_IFLNK ? "a link" : kind == S_IFREG ? "a file" : "no file";
    }

    // Removes a folder of a set and the files in it (with `onlyOurs`, only
    // this user's: a folder an earlier run left may have been added to);
    // false when it cannot.
    bool removeFolder(const std::string& folder, bool onlyOurs = false) {
        Descriptor fd;
        // O_NOFOLLOW refuses a link under the folder's name, and the owner is then read from the
        // opened descriptor, so the check and the removals below concern the same folder. A folder
        // that is already gone counts as removed.
        fd.reset(::openat(dir_.fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.fd < 0) return errno == ENOENT;
        struct stat opened {};
        if (onlyOurs && (::fstat(fd.fd, &opened) != 0 || opened.st_uid != ::geteuid())) return false;
        for (const std::string& name : entriesOf(fd.fd)) {
            struct stat info {};
            if (onlyOurs &&
                (::fstatat(fd.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != ::geteuid()))
                continue;
            ::unlinkat(fd.fd, name.c_str(), 0);
        }
        // Only an empty folder can be removed. A file skipped above, or a subfolder, which
        // unlinkat() without AT_REMOVEDIR does not take, makes this fail, and the result is false.
        return ::unlinkat(dir_.fd, folder.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
    }

    // What an earlier run that did not finish left: set folders that are not
    // the standing one, links on their way, and the hidden files an older
    // writer used (new files, and old files set aside: put back where their
    // name is free). Only what this user's run would have left: an entry of
    // another user, or a link under a name that was no link, is left alone
    // and told of.
    void recover() {
        bool changed = false;
        for (const std::string& entry : entriesOf(dir_.fd)) {
            std::string done;
            // The standing folder has the same kind of name as an unfinished one, so it must be
            // left out here or the set in use would be deleted. standing_ therefore has to be read
            // before recover() runs.
            const bool folder = startAndSuffix(entry, setFolderPrefix) && entry != standing_;
            const bool link = startAndSuffix(entry, linkPrefix);
            bool hidden = false;
            for (const CompanionFile& file : files_)
                hidden = hidden || startAndSuffix(entry, "." + file.name + ".") ||
                         startAndSuffix(entry, "." + file.name + ".old.");
            if (!folder && !link && !hidden) continue;
            if (std::string refused = notOurs(entry, folder ? S_IFDIR : link ? S_IFLNK : S_IFREG); !refused.empty()) {
                report_.problems.push_back(refused);
                continue;
            }
            if (folder) {
                if (removeFolder(entry, true)) done = "removed " + entry + ", the unfinished set of an earlier run";
            } else if (link) {
                if (::unlinkat(dir_.fd, entry.c_str(), 0) == 0)
                    done = "removed " + entry + ", a link an earlier run left";
            } else {
                for (const CompanionFile& file : files_) {
                    const std::string name = file.name;
                    if (startAndSuffix(entry, "." + name + ".")) {
                        if (::unlinkat(dir_.fd, entry.c_str(), 0) == 0)
                            done = "removed " + entry + ", a new file an earlier run left";
                    } else if (startAndSuffix(entry, "." + name + ".old.")) {
                        // With DATABASE.QAR missing, ".DATABASE.QAR.old." and its suffix is
                        // renamed back to DATABASE.QAR. With DATABASE.QAR present, the file set
                        // aside is out of date and is removed instead.
                        struct stat info {};
                        const bool free =
                            ::fstatat(dir_.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
                        if (free && ::renameat(dir_.fd, entry.c_str(), dir_.fd, name.c_str()) == 0)
                            done = "put " + entry + " back as " + name + ", where an earlier run had set it aside";
                        else if (!free && ::unlinkat(dir_.fd, entry.c_str(), 0) == 0)
                            done = "removed " + entry + ", an old file an earlier run had set aside";
                    }
                }
            }
            if (!done.empty()) {
                report_.recovered.push_back(done);
                changed = true;
            }
        }
        if (changed) ::fsync(dir_.fd);
    }

    // Gathers the standing names first, so that SetAlreadyThere can list them together. Links are
    // not followed, so one that leads nowhere still counts as standing.
    void findOldFiles() {
        std::vector<std::string> there;
        for (const CompanionFile& file : files_) {
            struct stat status;
            if (::fstatat(dir_.fd, file.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
                there.push_back(file.name);
            else if (errno != ENOENT)
                failWith("cannot look at " + file.name + " in " + shown_, errno);
        }
        if (!there.empty() && !options_.replace) throw SetAlreadyThere(directory_, there);
    }

    // A new folder under setFolderPrefix and a random suffix.
    std::string makeFolder() {
        // mkdirat() fails with EEXIST on any entry of that name, so a folder returned here is new
        // and made by this run. Other errors would not go away with another name and end the
        // attempts at once.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = setFolderPrefix + randomSuffix();
            if (::mkdirat(dir_.fd, candidate.c_str(), 0777) == 0) return candidate;
            if (errno != EEXIST) failWith("cannot create a folder in " + shown_, errno);
        }
        failWith("cannot create a folder in " + shown_, EEXIST);
    }

    Descriptor openFolder(const std::string& folder) {
        Descriptor fd;
        fd.reset(::openat(dir_.fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.fd < 0) failWith("cannot open " + folder + " in " + shown_, errno);
        return fd;
    }

    void writeNewSet() {
        step("make the new set's folder");
        // fresh_ is set before the first file is written, so undo() can remove a folder that is
        // only partly filled.
        fresh_ = makeFolder();
        Descriptor folder = openFolder(fresh_);
        for (const CompanionFile& file : files_) {
            const std::string what = "cannot write " + file.name + " into " + shown_;
            step("write " + file.name);
            Descriptor fd;
            fd.reset(createNewFile(folder.fd, file.name));
            if (fd.fd < 0) failWith(what, errno);
            // One write may take only part of the bytes: of 10000, a first call that takes 4096
            // leaves 5904 for the next, starting at offset 4096. A signal that interrupts the call
            // just repeats it. A result of 0 sets no errno, so ENOSPC is reported for it.
            for (size_t done = 0; done < file.bytes.size();) {
                const ssize_t n = ::write(fd.fd, file.bytes.data() + done, file.bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) failWith(what, n < 0 ? errno : ENOSPC);
                done += static_cast<size_t>(n);
            }
            step("sync " + file.name);
            if (::fsync(fd.fd) != 0) failWith(what, errno);
            step("close " + file.name);
            const int closed = ::close(fd.fd);
            // The number is given up before the result is looked at. Otherwise the destructor
            // would close it a second time, when it may already belong to another open file.
            fd.fd = -1;
            if (closed != 0) failWith(what, errno);
        }
        step("sync the new set's folder");
        // Syncing a file does not store its name; the folder needs a sync of its own before a link
        // may lead to it.
        if (::fsync(folder.fd) != 0) failWith("cannot sync the new set in " + shown_, errno);
    }

    // Puts a link `name` -> `target` in place at once, over what stands there.
    void placeLink(const std::string& name, const std::string& target) {
        // symlinkat() cannot replace an entry, but a rename can, and it does so in one step. The
        // link is therefore made under a temporary name and renamed over the real one, so that
        // readers find the old entry or the new one and no gap. A run that stops in between leaves
        // a name that recover() knows by linkPrefix.
        std::string temporary;
        for (int attempt = 0; attempt < 100 && temporary.empty(); ++attempt) {
            const std::string candidate = linkPrefix + randomSuffix();
            if (::symlinkat(target.c_str(), dir_.fd, candidate.c_str()) == 0)
                temporary = candidate;
            else if (errno != EEXIST)
                failWith("cannot make a link in " + shown_, errno);
        }
        if (temporary.empty()) failWith("cannot make a link in " + shown_, EEXIST);
        if (::renameat(dir_.fd, temporary.c_str(), dir_.fd, name.c_str()) != 0) {
            // The unlink that follows may change errno, so the error of the rename is saved first.
            const int error = errno;
            ::unlinkat(dir_.fd, temporary.c_str(), 0);
            failWith("cannot put the link " + name + " in place in " + shown_, error);
        }
    }

    // The name becomes a link into the standing set; a file that stands
    // under it is first kept in the standing set's folder (made, and named
    // by the standing-set link, where there is none), so that the name shows
    // the same file before and after.
    void makeLink(const std::string& name) {
        // The link leads through the standing-set link and not to a folder by name. That is why it
        // can stay as it is from set to set, while switchSets() changes where it ends.
        const std::string wanted = std::string(standingSetLink) + "/" + name;
        struct stat info {};
        if (::fstatat(dir_.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(info.st_mode)) {
                char target[512];
                const ssize_t length = ::readlinkat(dir_.fd, name.c_str(), target, sizeof target - 1);
                // A link that is already right is left alone and is not put in madeLinks_, so
                // undo() will not remove a link that stood before this run.
                if (length > 0 && std::string(target, static_cast<size_t>(length)) == wanted) return;
            }
            if (S_ISDIR(info.st_mode)) failWith("cannot replace " + name + " in " + shown_, EISDIR);
            keepInStandingSet(name, S_ISLNK(info.st_mode));
        } else if (errno != ENOENT) {
            failWith("cannot look at " + name + " in " + shown_, errno);
        } else {
            // Noted before the link is made, so undo() also covers a failure in between; it
            // accepts ENOENT for a name that was not linked yet.
            madeLinks_.push_back(name);  // nothing stood there
        }
        step("link " + name);
        placeLink(name, wanted);
    }

    void keepInStandingSet(const std::string& name, bool link) {
        // The first plain file replaced in a directory without a set comes here. Its folder is
        // made and named as the standing set, so that the name can become a link and still show
        // the old file until the switch. Later files of this run use the same folder.
        if (standing_.empty()) {
            step("make the standing set's folder");
            standing_ = makeFolder();
            // Set before the link is placed, so undo() removes the folder even when placing the
            // link fails.
            madeStanding_ = true;
            step("name the standing set");
            placeLink(standingSetLink, standing_);
        }
        step("keep " + name + " in the standing set");
        Descriptor folder = openFolder(standing_);
        // linkat() does not replace an entry, so a file of that name already in the standing
        // folder, from the set written before, has to go first.
        if (::unlinkat(folder.fd, name.c_str(), 0) != 0 && errno != ENOENT)
            failWith("cannot keep " + name + " in the standing set in " + shown_, errno);
        // A link the user put there is kept as the file it leads to, where it can be.
        if (::linkat(dir_.fd, name.c_str(), folder.fd, name.c_str(), link ? AT_SYMLINK_FOLLOW : 0) != 0 && !link)
            failWith("cannot keep " + name + " in the standing set in " + shown_, errno);
        keptFiles_ = true;
    }

    void switchSets() {
        step("switch to the new set");
        placeLink(standingSetLink, fresh_);
        // Set only after the rename has succeeded, so undo() turns the standing-set link back just
        // when it was really changed.
        switched_ = true;
    }

    void syncDirectory() {
        step("sync the directory");
        if (::fsync(dir_.fd) != 0) failWith("cannot sync the directory " + shown_, errno);
        // A directory made by this run is itself an entry of its parent, and that entry needs its
        // own sync to last through a crash.
        if (!created_) return;
        step("sync the parent directory");
        Descriptor parent;
        parent.reset(::openat(dir_.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (parent.fd < 0) failWith("cannot open the directory that holds " + shown_, errno);
        if (::fsync(parent.fd) != 0) failWith("cannot sync the directory that holds " + shown_, errno);
    }

    // Takes every step back, newest first; what could not be taken back. A
    // name made a link to a file kept in the standing set stays so: it
    // shows the same file.
    std::vector<std::string> undo() {
        std::vector<std::string> problems;
        auto trying = [&](bool done, const std::string& what) {
            if (!done) problems.push_back(what + ": " + std::strerror(errno));
        };
        if (dir_.fd < 0) return problems;
        // The standing-set link goes back first: while it names the new folder, removing that
        // folder would leave the visible names leading nowhere. Where no set stood before, the
        // link itself is removed.
        if (switched_) {
            if (!standing_.empty()) {
                try {
                    placeLink(standingSetLink, standing_);
                } catch (const SetWriteError& e) {
                    problems.push_back(std::string("the new set stays in place: ") + e.what());
                }
            } else {
                trying(::unlinkat(dir_.fd, standingSetLink, 0) == 0,
                       "the link " + std::string(standingSetLink) + " stays");
            }
        }
        if (!fresh_.empty()) trying(removeFolder(fresh_), "the folder " + fresh_ + " stays in " + shown_);
        // Once a file has been kept, its visible name leads through the standing-set link into the
        // standing folder, so both must stay. Removing them would lose the user's old file.
        if (!keptFiles_) {
            for (const std::string& name : madeLinks_)
                trying(::unlinkat(dir_.fd, name.c_str(), 0) == 0 || errno == ENOENT, "the link " + name + " stays");
            if (madeStanding_) {
                trying(::unlinkat(dir_.fd, standingSetLink, 0) == 0 || errno == ENOENT,
                       "the link " + std::string(standingSetLink) + " stays");
                trying(removeFolder(standing_), "the folder " + standing_ + " stays in " + shown_);
            }
        }
        ::fsync(dir_.fd);
        if (created_ && problems.empty()) {
            // The directory is closed, and its lock given up, before it is removed. rmdir() takes
            // only an empty directory, so anything another program has put there keeps it in
            // place.
            dir_.reset();
            if (::rmdir(directory_.c_str()) != 0)
                problems.push_back("the new directory " + shown_ + " stays: " + std::strerror(errno));
        }
        return problems;
    }

    // After the new set stands: the old set's folder goes.
    void tidy() {
        // A folder that stays behind is no longer the standing one, so recover() of the next run
        // will try to remove it.
        if (!standing_.empty() && !removeFolder(standing_))
            report_.problems.push_back("the old set stays in " + shown_ + " as " + standing_ + ": " +
                                       std::strerror(errno));
        ::fsync(dir_.fd);
    }

    std::string directory_, shown_;
    // This and options_ refer to the caller's objects and must not outlive them;
    // writeCompanionSet() keeps the writer within one call for that.
    const std::vector<CompanionFile>& files_;
    const SetWriteOptions& options_;
    // Kept open for the whole run, because it carries the lock and the calls on entries go through
    // it: they reach the same directory even if its path is renamed meanwhile.
    Descriptor dir_;
    bool created_ = false;
    std::string standing_;  // the folder of the set readers see, "" for none
    std::string fresh_;     // the new set's folder
    bool madeStanding_ = false;
    bool keptFiles_ = false;  // files that stood were kept in the standing set
    bool switched_ = false;
    std::vector<std::string> madeLinks_;  // names that were free before
    SetWriteReport report_;
};

}  // namespace

// O_EXCL makes the call fail where the name exists, even as a link, so an existing file is not
// opened or cut short. The caller owns the descriptor returned; on failure it is -1 with errno
// set. The umask takes its bits from 0666.
int createNewFile(int directoryFd, const std::string& name) {
    return ::openat(directoryFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// The base class is built before the member, so joined() reads the names before they are moved
// away.
SetAlreadyThere::SetAlreadyThere(const std::string& directory, std::vector<std::string> names)
    : SetWriteError(quotedForMessage(directory, 200) + " already holds " + joined(names, ", ")),
      names(std::move(names)) {}

SetWriteReport writeCompanionSet(const std::string& directory, const std::vector<CompanionFile>& files,
                                 const SetWriteOptions& options) {
    // The writer is a temporary: when it is destroyed at the end of this statement, the directory
    // is closed and the lock released, after an exception too.
    return SetWriter(directory, files, options).write();
}

}  // namespace tav::mkdb
