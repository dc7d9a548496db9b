#pragma once
// Puts a companion file set into a directory so that a reader sees, at every
// instant, one whole set: the old one (or none) until a single rename, the
// new one after it.
//
// The six names are links into the folder of the standing set, through one
// link that names that folder:
//
//   DATABASE.QAR -> .tavomire-set/DATABASE.QAR   (and so for the other five)
//   .tavomire-set -> .tavomire-set-<suffix>      (the folder of the set)
//
// A run writes and syncs the new set in a folder of its own, then renames a
// new .tavomire-set link over the old one: that one rename changes every
// name at once. The old folder is removed after it. Files of a set that stand
// under the six names themselves (written by another program, or by an older
// tavomire-mkdb) are first kept in the folder of the standing set (a hard
// link, the same file) and their names made links to it, which changes
// nothing a reader sees. No file or link that stands is ever written through.
//
// A run holds a lock on the directory (flock): a second run into the same
// directory meanwhile is refused. A failure undoes the run's steps; a run
// killed at any point leaves the old set or the new one whole, and the next
// run removes what it left (folders of sets that never became the standing
// one, links on their way into place, and the hidden files of older
// versions' runs), and says so. Only what a run of this user left: a hidden
// name of another user, or a link where a run leaves a folder or a file, is
// left alone and told of (SetWriteReport::problems), and a standing set of
// another user is refused.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/mkdb/companion_set.h"

namespace tav::mkdb {

// A step that failed (its message names the file and the reason); the
// directory shows what it showed before.
class SetWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The directory holds files of a set and replacing them was not asked for.
class SetAlreadyThere : public SetWriteError {
public:
    SetAlreadyThere(const std::string& directory, std::vector<std::string> names);
    std::vector<std::string> names;
};

// Another run is writing into the directory.
class SetBusy : public SetWriteError {
public:
    using SetWriteError::SetWriteError;
};

struct SetWriteOptions {
    bool replace = false;  // replace the files of a set that stand in the directory
    // Called before each step that changes the disk, with its name
    // ("write DATABASE.QAR", "switch to the new set", ...); what it throws
    // fails that step.
    std::function<void(const std::string& step)> beforeStep;
};

struct SetWriteReport {
    // What an earlier run that did not finish had left, and what became of it.
    std::vector<std::string> recovered;
    // What could not be tidied up after the set was written (the old set's
    // folder that could not be removed), for the caller to tell.
    std::vector<std::string> problems;
};

// The link that names the standing set's folder, and the start of the names
// of set folders.
inline constexpr const char* standingSetLink = ".tavomire-set";
inline constexpr const char* setFolderPrefix = ".tavomire-set-";

// Creates the file `name` in the open directory `directoryFd` for writing,
// with O_CREAT|O_EXCL|O_NOFOLLOW: -1 (errno EEXIST) where anything stands
// under that name, a link (dangling or not) included.
int createNewFile(int directoryFd, const std::string& name);

// Writes `files` into `directory` (created, with its parents, when missing).
SetWriteReport writeCompanionSet(const std::string& directory, const std::vector<CompanionFile>& files,
                                 const SetWriteOptions& options = {});

}  // namespace tav::mkdb
