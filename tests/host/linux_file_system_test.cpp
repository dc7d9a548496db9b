// Files in the current directory (or one given) on Linux: creation of the
// product file, reading at and past the end, and the error numbers of failed
// opens.
#include "platform/linux/linux_file_system.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/program_error.h"

namespace tav {
namespace {

class InTemporaryDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/tav-files-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(previousDirectory);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(dir);
    }
    static void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static int openError(auto&& open) {
        try {
            open();
        } catch (const ProgramError& e) {
            return e.errorNumber;
        }
        return 0;
    }
    LinuxFileSystem files;
    std::filesystem::path dir, previousDirectory;
};

TEST_F(InTemporaryDirectory, RecordFileIsCreatedEmptyAndNeverWritten) {
    auto file = files.openRecordFile("DATABASE.QAR");
    ASSERT_TRUE(std::filesystem::exists("DATABASE.QAR"));
    EXPECT_EQ(std::filesystem::file_size("DATABASE.QAR"), 0u);
    EXPECT_TRUE(file->readAt(0, 71).empty());
    file.reset();
    EXPECT_EQ(std::filesystem::file_size("DATABASE.QAR"), 0u);
}

// A directory given by its path: its files by plain name whatever the
// current directory is; a product file opened for reading only is never
// created; a directory that cannot be opened has the error of the table.
TEST_F(InTemporaryDirectory, ADirectoryGivenAndAFileOpenedForReadingOnly) {
    std::filesystem::create_directory("shop");
    write("shop/DATABASE.QAR", "abc");
    LinuxFileSystem shop((dir / "shop").string());
    std::filesystem::current_path("/");
    const std::vector<uint8_t> read = shop.openRecordFileForReading("DATABASE.QAR")->readAt(1, 71);
    EXPECT_EQ(std::string(read.begin(), read.end()), "bc");
    EXPECT_EQ(openError([&] { shop.openRecordFileForReading("PROCODE1.QAR"); }), err::fileNotFound);
    EXPECT_FALSE(std::filesystem::exists(dir / "shop" / "PROCODE1.QAR"));
    EXPECT_EQ(openError([&] { shop.openForReading("../DATABASE.QAR"); }), err::badFileName);
    EXPECT_EQ(openError([&] { LinuxFileSystem((dir / "none").string()); }), err::fileNotFound);
    EXPECT_EQ(openError([&] { LinuxFileSystem((dir / "shop" / "DATABASE.QAR").string()); }), err::pathNotFound);
    std::filesystem::current_path(dir);
}

TEST_F(InTemporaryDirectory, ReadsAtAndPastTheEnd) {
    write("DATABASE.QAR", std::string(100, 'r'));
    auto file = files.openRecordFile("DATABASE.QAR");
    EXPECT_EQ(file->readAt(0, 71).size(), 71u);
    EXPECT_EQ(file->readAt(71, 71).size(), 29u);
    EXPECT_TRUE(file->readAt(142, 71).empty());
    EXPECT_TRUE(file->readAt(uint64_t(0xFFFFFFFF) * 71, 71).empty());
    EXPECT_EQ(std::filesystem::file_size("DATABASE.QAR"), 100u);

    auto input = files.openForReading("DATABASE.QAR");
    uint8_t buffer[64];
    size_t total = 0, n;
    while ((n = input->read(buffer, sizeof buffer)) > 0) total += n;
    EXPECT_EQ(total, 100u);
}

TEST_F(InTemporaryDirectory, FailedOpensGiveTheirErrorNumbers) {
    std::filesystem::create_directory("ADIR");
    write("REAL.QAR", "x");
    std::filesystem::create_symlink("REAL.QAR", "LINK.QAR");
    std::filesystem::create_symlink("NOWHERE.QAR", "DANGLING.QAR");
    ASSERT_EQ(mkfifo("PIPE.QAR", 0600), 0);
    const struct {
        const char* name;
        int readError, recordError;  // 0: opens
    } cases[] = {
        {"MISSING.QAR", 53, 0},     // the product file is created
        {"ADIR", 75, 75},           // a directory
        {"LINK.QAR", 0, 0},         // a link the user put there is followed
        {"DANGLING.QAR", 53, 75},   // ... but nothing is created through one
        {"PIPE.QAR", 75, 75},       // not a regular file; refused without waiting for a writer
        {"ADIR/REAL.QAR", 64, 64},  // only plain names
        {"../REAL.QAR", 64, 64},   {"", 64, 64}, {"..", 64, 64},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(openError([&] { files.openForReading(c.name); }), c.readError) << c.name;
        EXPECT_EQ(openError([&] { files.openRecordFile(c.name); }), c.recordError) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists("NOWHERE.QAR"));
    EXPECT_EQ(openError([&] { files.openForReading(std::string(300, 'N')); }), 64);
}

// A FIFO or a device where a companion file should be, linked or not, is
// refused before anything opens it: no open reaches the FIFO or the driver
// (inotify sees every open, and none of the O_PATH kind).
TEST_F(InTemporaryDirectory, ADeviceOrFifoInAFilesPlaceIsNeverOpened) {
    ASSERT_EQ(mkfifo("PIPE.QAR", 0600), 0);
    std::filesystem::create_symlink("PIPE.QAR", "DATABASE.QAR");
    std::vector<std::string> names = {"PIPE.QAR", "DATABASE.QAR"};
    if (mknod("DEVICE.QAR", S_IFCHR | 0600, makedev(1, 3)) == 0) names.push_back("DEVICE.QAR");  // /dev/null
    for (const std::string& name : names) {
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, name.c_str(), IN_OPEN), 0);
        EXPECT_EQ(openError([&] { files.openRecordFile(name); }), 75) << name;
        EXPECT_EQ(openError([&] { files.openForReading(name); }), 75) << name;
        alignas(inotify_event) char events[4096];
        EXPECT_EQ(read(watch, events, sizeof events), -1) << name << " was opened";
        close(watch);
    }
}

// The set the directory shows is named by the standing-set link of
// tavomire-mkdb; a directory without one has no version.
TEST_F(InTemporaryDirectory, TheFileSetVersionIsTheStandingSetLinksTarget) {
    EXPECT_EQ(files.fileSetVersion(), "");
    std::filesystem::create_symlink(".tavomire-set-AAAAAAAAAA", ".tavomire-set");
    EXPECT_EQ(files.fileSetVersion(), ".tavomire-set-AAAAAAAAAA");
    std::filesystem::remove(".tavomire-set");
    std::filesystem::create_symlink(".tavomire-set-BBBBBBBBBB", ".tavomire-set");
    EXPECT_EQ(files.fileSetVersion(), ".tavomire-set-BBBBBBBBBB");
}

TEST_F(InTemporaryDirectory, NoPermissionIsAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    write("LOCKED.QAR", "x");
    std::filesystem::permissions("LOCKED.QAR", std::filesystem::perms::none);
    EXPECT_EQ(openError([&] { files.openForReading("LOCKED.QAR"); }), 75);
    std::filesystem::permissions(".", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(openError([&] { files.openRecordFile("NEW.QAR"); }), 75);
}

TEST_F(InTemporaryDirectory, TooManyOpenFilesIs67) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' own checks need a pipe while the error is raised, and
    // with no descriptor left they report the exception object as invalid.
    GTEST_SKIP() << "needs descriptors the sanitizer runtime takes";
#endif
    write("A.QAR", "x");
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &previous), 0);
    // Every descriptor below the lowest free one is in use: a limit there leaves none.
    const int lowestFree = ::open("A.QAR", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = previous;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const int error = openError([&] { files.openForReading("A.QAR"); });
    setrlimit(RLIMIT_NOFILE, &previous);
    EXPECT_EQ(error, 67);
}

}  // namespace
}  // namespace tav
