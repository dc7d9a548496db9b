#pragma once
// Puts a companion file set into a directory whole, or not at all.
//
// Every file is first written and synced under a new hidden name of its own
// (created with O_CREAT|O_EXCL|O_NOFOLLOW, so no file or link that stands
// there is ever written through); only then are the files of an older set set
// aside and the new ones renamed into place, and the directory is synced. A
// failure at any step undoes the steps before it: the directory holds the
// old set (or none, as before), never a mix of two. The set-aside old files
// are removed once the new set stands.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/mkdb/companion_set.h"

namespace tav::mkdb {

// A step that failed (its message names the file and the reason); the
// directory is as it was before.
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

struct SetWriteOptions {
    bool replace = false;  // replace the files of a set that stand in the directory
    // Called before each step that changes the disk, with its name
    // ("write DATABASE.QAR", "rename SYS12.MCH", ...); what it throws fails that step.
    std::function<void(const std::string& step)> beforeStep;
};

// Creates the file `name` in the open directory `directoryFd` for writing,
// with O_CREAT|O_EXCL|O_NOFOLLOW: -1 (errno EEXIST) where anything stands
// under that name, a link (dangling or not) included.
int createNewFile(int directoryFd, const std::string& name);

// Writes `files` into `directory` (created, with its parents, when missing).
// Returns what could not be tidied up after the set was written (set-aside
// old files that could not be removed), for the caller to tell.
std::vector<std::string> writeCompanionSet(const std::string& directory, const std::vector<CompanionFile>& files,
                                           const SetWriteOptions& options = {});

}  // namespace tav::mkdb
