#pragma once
// Where the search helper lies and how it is opened to be run. The helper
// applies its own confinement, so a file put in its place would run with none:
// only the helper of the program's own build or installation is ever run, and
// only when no one but root and the user could have put it there.
#include <string>

namespace tav {

// The one place the helper may lie for the program at `executable` (its real
// path, as /proc/self/exe gives it): in the build folder it was built in
// (buildFolder, a real path), when the program lies in it and `wayUp` leads
// from the program's folder to it ("." for a program beside the helper);
// otherwise the installation's libexec folder, `fromBindir` relative to the
// program's folder. Never PATH or the current directory.
std::string searchHelperPathFor(const std::string& executable, const std::string& buildFolder, const std::string& wayUp,
                                const std::string& fromBindir);

// The outcome of opening a helper: a descriptor to run (fexecve), or why the
// file may not be run (with the path of the file or folder at fault).
struct OpenedExecutable {
    int fd = -1;  // O_PATH, close-on-exec
    std::string problem;
};

// Opens the executable at `path` (made absolute, "." and ".." taken out by
// its text, its links never resolved) one step at a time from the root down,
// following no link: a link anywhere on the way, the file included, is
// refused. Every folder and the file itself must belong to root or to the user and be writable by no one else (a folder
// that others may write only with its sticky bit, which keeps them from
// replacing what belongs to root or the user), and the file must be a regular
// file that may be run. `user`: the user whose files are trusted besides
// root's.
OpenedExecutable openTrustedExecutable(const std::string& path, unsigned user);

}  // namespace tav
