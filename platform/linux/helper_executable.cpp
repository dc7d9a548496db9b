#include "platform/linux/helper_executable.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {
namespace {

// The path with "." and ".." taken out, by its text alone (the folder it
// starts from is a real path, without links).
std::string normalised(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        // Without a further slash find gives npos, which min turns into the end of the text; at
        // then becomes size + 1 and ends the loop.
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string text;
    for (const std::string& part : parts) text += "/" + part;
    return text.empty() ? "/" : text;
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// What is wrong with one step of the path (a folder or the file), or nothing.
std::string untrusted(const struct stat& info, const std::string& shown, unsigned user, bool folder) {
    if (S_ISLNK(info.st_mode)) return shown + " is a link, and no link on the way to the search helper is followed";
    if (folder && !S_ISDIR(info.st_mode)) return shown + " is not a folder";
    if (!folder && !S_ISREG(info.st_mode)) return shown + " is not a regular file";
    if (info.st_uid != 0 && info.st_uid != user)
        return shown + " belongs to user " + std::to_string(info.st_uid) + ", neither root nor the user";
    const bool sticky = folder && (info.st_mode & S_ISVTX) != 0;
    if ((info.st_mode & S_IWOTH) != 0 && !sticky)
        return shown + " is writable by others (mode " + octal(info.st_mode) + ")";
    if ((info.st_mode & S_IWGRP) != 0 && !sticky)
        return shown + " is writable by its group (mode " + octal(info.st_mode) + ")";
    if (!folder && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return shown + " is not executable";
    return {};
}

}  // namespace

std::string searchHelperPathFor(const std::string& executable, const std::string& buildFolder, const std::string& wayUp,
                                const std::string& fromBindir) {
    constexpr const char* helperName = "tavomire-search-helper";
    if (executable.empty() || executable.front() != '/') return {};
    const std::string folder = executable.substr(0, executable.rfind('/'));
    const std::string build = buildFolder.empty() ? std::string() : normalised(buildFolder);
    // Comparing with the slash included keeps /opt/build2/app from counting as inside /opt/build.
    if (!build.empty() && build != "/" && executable.compare(0, build.size() + 1, build + "/") == 0 &&
        normalised(folder + "/" + wayUp) == build)
        return build + "/" + helperName;
    // With "../libexec", /usr/bin/app leads to /usr/libexec/tavomire-search-helper.
    return normalised(folder + "/" + fromBindir + "/" + helperName);
}

OpenedExecutable openTrustedExecutable(const std::string& path, unsigned user) {
    OpenedExecutable result;
    // The path as given, never resolved: a link on the way to the file is
    // found by the walk below and refused, not followed to a file that would
    // pass. A relative path starts from the current directory's real path.
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        char here[PATH_MAX];
        if (!getcwd(here, sizeof here)) {
            result.problem = path + ": " + std::strerror(errno);
            return result;
        }
        absolute = std::string(here) + "/" + path;
    }
    const std::string file = normalised(absolute);
    int at = open("/", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0) {
        result.problem = "/: " + std::string(std::strerror(errno));
        return result;
    }
    size_t start = 1;
    std::string shown = "/";
    for (;;) {
        struct stat info {};
        if (fstat(at, &info) != 0) {
            result.problem = shown + ": " + std::strerror(errno);
            break;
        }
        const bool last = start > file.size();
        if (std::string problem = untrusted(info, shown, user, !last); !problem.empty()) {
            result.problem = problem;
            break;
        }
        if (last) {
            result.fd = at;
            return result;
        }
        const size_t end = std::min(file.find('/', start), file.size());
        const std::string part = file.substr(start, end - start);
        shown = file.substr(0, end);
        // O_PATH with O_NOFOLLOW opens a link itself, which the check above
        // then refuses.
        const int next = openat(at, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            result.problem = shown + ": " + std::strerror(errno);
            break;
        }
        close(at);
        at = next;
        start = end + 1;
    }
    close(at);
    return result;
}

}  // namespace tav
