// Where the search helper must lie, and the check of every step of its path
// before it is run: a helper that anyone but root and the user could have put
// there, or replaced, is never opened for running.
#include "platform/linux/helper_executable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tav {
namespace {

TEST(HelperExecutable, LiesBesideTheProgramInItsBuildTreeOrInTheInstallationsLibexec) {
    const struct {
        const char* executable;
        const char* buildFolder;
        const char* wayUp;
        const char* expected;
    } cases[] = {
        {"/src/build/tavomire", "/src/build", ".", "/src/build/tavomire-search-helper"},
        {"/src/build/tools/print/tavomire-print", "/src/build/", "../..", "/src/build/tavomire-search-helper"},
        // Installed: never the folders around a build that was moved or copied.
        {"/usr/local/bin/tavomire", "/src/build", ".", "/usr/local/libexec/tavomire/tavomire-search-helper"},
        {"/tmp/build-copy/tavomire", "/tmp/build", ".", "/tmp/libexec/tavomire/tavomire-search-helper"},
        {"/tmp/buildx/tavomire", "/tmp/build", ".", "/tmp/libexec/tavomire/tavomire-search-helper"},
        // A copy of the program inside the build folder is not where it was built.
        {"/src/build/shop/tavomire", "/src/build", ".", "/src/build/libexec/tavomire/tavomire-search-helper"},
        {"/opt/t/bin/tavomire", "", ".", "/opt/t/libexec/tavomire/tavomire-search-helper"},
        {"relative/tavomire", "/src/build", ".", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(searchHelperPathFor(c.executable, c.buildFolder, c.wayUp, "../libexec/tavomire"), c.expected)
            << c.executable;
}

class TrustedExecutable : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/tav-helper-exe-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        std::filesystem::create_directories(root_ + "/bin");
        program("bin/helper", 0755);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string path(const std::string& relative) const { return root_ + "/" + relative; }
    void program(const std::string& relative, mode_t mode) {
        std::ofstream(path(relative)) << "\x7f"
                                         "ELF";
        chmod(path(relative).c_str(), mode);
    }
    // The problem found, or "" for an opened file (then closed), for `user`
    // (by default the one running the test, whose files these are).
    std::string problem(const std::string& relative, unsigned user) {
        OpenedExecutable opened = openTrustedExecutable(path(relative), user);
        if (opened.fd >= 0) {
            struct stat info {};
            EXPECT_EQ(fstat(opened.fd, &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_NE(fcntl(opened.fd, F_GETFD) & FD_CLOEXEC, 0);
            close(opened.fd);
        }
        return opened.problem;
    }
    std::string problem(const std::string& relative) { return problem(relative, geteuid()); }

private:
    std::string root_;
};

TEST_F(TrustedExecutable, IsOpenedOnlyWhenRootOrTheUserAloneCouldHavePutIt) {
    if (geteuid() != 0) GTEST_SKIP() << "files of another user are made as root";
    EXPECT_EQ(problem("bin/helper"), "");
    // A sticky folder writable by all (as /tmp) lets no one replace what is root's.
    chmod(path("bin").c_str(), 01777);
    EXPECT_EQ(problem("bin/helper"), "");
    chmod(path("bin").c_str(), 0777);
    EXPECT_EQ(problem("bin/helper"), path("bin") + " is writable by others (mode 0777)");
    chmod(path("bin").c_str(), 0775);
    EXPECT_EQ(problem("bin/helper"), path("bin") + " is writable by its group (mode 0775)");
    chmod(path("bin").c_str(), 0755);
    const struct {
        const char* name;
        mode_t mode;
        uid_t owner;
        std::string problem;
    } files[] = {
        {"writable by others", 0757, 0, " is writable by others (mode 0757)"},
        {"writable by its group", 0775, 0, " is writable by its group (mode 0775)"},
        {"not executable", 0644, 0, " is not executable"},
        {"another user's", 0755, 65534, " belongs to user 65534, neither root nor the user"},
    };
    for (const auto& f : files) {
        program("bin/helper", f.mode);
        ASSERT_EQ(chown(path("bin/helper").c_str(), f.owner, 0), 0);
        EXPECT_EQ(problem("bin/helper"), path("bin/helper") + f.problem) << f.name;
    }
    // The user's own files are as trusted as root's; another's folder is not.
    EXPECT_EQ(problem("bin/helper", 65534), "");
    program("bin/helper", 0755);
    ASSERT_EQ(chown(path("bin/helper").c_str(), 0, 0), 0);
    ASSERT_EQ(chown(path("bin").c_str(), 1234, 0), 0);
    EXPECT_EQ(problem("bin/helper"), path("bin") + " belongs to user 1234, neither root nor the user");
    EXPECT_EQ(problem("bin/helper", 1234), "");
}

TEST_F(TrustedExecutable, IsARegularFileReachedWithoutALinkOnTheWay) {
    // Links planted as the file, as a folder on the way, and one to a file
    // that would pass the checks itself (root's /usr/bin/yes).
    ASSERT_EQ(symlink("helper", path("bin/link").c_str()), 0);
    ASSERT_EQ(symlink("bin", path("via").c_str()), 0);
    ASSERT_EQ(symlink("/bin/sh", path("bin/shell").c_str()), 0);
    ASSERT_EQ(mkdir(path("open").c_str(), 0777), 0);
    chmod(path("open").c_str(), 0777);
    program("open/helper", 0755);
    const std::string link = " is a link, and no link on the way to the search helper is followed";
    const struct {
        const char* relative;
        std::string problem;
    } cases[] = {
        {"bin/helper", ""},
        {"bin/./helper", ""},
        {"bin", path("bin") + " is not a regular file"},
        {"bin/none", path("bin/none") + ": No such file or directory"},
        {"bin/link", path("bin/link") + link},
        {"bin/shell", path("bin/shell") + link},
        {"via/helper", path("via") + link},
        {"open/helper", path("open") + " is writable by others (mode 0777)"},
    };
    for (const auto& c : cases) EXPECT_EQ(problem(c.relative), c.problem) << c.relative;
}

TEST_F(TrustedExecutable, RelativePathsStartFromTheCurrentFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(path("bin"));
    const OpenedExecutable opened = openTrustedExecutable("helper", geteuid());
    std::filesystem::current_path(before);
    EXPECT_EQ(opened.problem, "");
    ASSERT_GE(opened.fd, 0);
    close(opened.fd);
}

}  // namespace
}  // namespace tav
