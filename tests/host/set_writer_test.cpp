// The set writer on a real directory: a set is written whole or not at all,
// whatever step fails; a standing set is refused unless it is to be replaced;
// no link planted in the directory is ever written through.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "tools/mkdb/set_writer.h"

namespace tav::mkdb {
namespace {

namespace fs = std::filesystem;
using Entries = std::map<std::string, std::string>;  // name -> content, or "-> target" for a link

std::vector<CompanionFile> setOf(char fill) {
    std::vector<CompanionFile> files;
    for (const char* name : {"DATABASE.QAR", "PROCODE1.QAR", "PROCODE2.QAR", "PROCODE3.QAR", "SYS11.MCH", "SYS12.MCH"})
        files.push_back({name, std::vector<uint8_t>(3000, static_cast<uint8_t>(fill))});
    return files;
}

Entries entriesOf(const fs::path& dir) {
    Entries entries;
    if (!fs::exists(fs::symlink_status(dir))) return entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (entry.is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            entries[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return entries;
}

Entries entriesOfSet(char fill) {
    Entries entries;
    for (const CompanionFile& file : setOf(fill))
        entries[file.name] = std::string(file.bytes.begin(), file.bytes.end());
    return entries;
}

class SetWriter : public ::testing::Test {
protected:
    fs::path root;
    fs::path dir;
    void SetUp() override {
        char name[] = "/tmp/tavomire-set-writer-XXXXXX";
        root = ::mkdtemp(name);
        dir = root / "shop";
    }
    void TearDown() override { fs::remove_all(root); }
};

struct InjectedFault : std::runtime_error {
    InjectedFault() : std::runtime_error("injected") {}
};

// Every step fails in its turn: what stands afterwards is the old set (or
// no directory, where there was none), never a part of the new one.
TEST_F(SetWriter, AFailureAtAnyStepLeavesTheOldSetOrNone) {
    for (const bool oldSet : {false, true}) {
        SCOPED_TRACE(oldSet ? "over an old set" : "into a new directory");
        std::vector<std::string> steps;
        auto reset = [&] {
            fs::remove_all(dir);
            if (oldSet) writeCompanionSet(dir, setOf('o'));
        };
        reset();
        const Entries before = entriesOf(dir);
        writeCompanionSet(dir, setOf('n'), {true, [&](const std::string& step) { steps.push_back(step); }});
        EXPECT_EQ(entriesOf(dir), entriesOfSet('n'));
        ASSERT_GE(steps.size(), 19u);  // write, sync, close and rename of each file, and the syncs
        for (const std::string& failing : steps) {
            reset();
            SetWriteOptions options{true, [&](const std::string& step) {
                                        if (step == failing) throw InjectedFault();
                                    }};
            EXPECT_THROW(writeCompanionSet(dir, setOf('n'), options), InjectedFault) << failing;
            EXPECT_EQ(entriesOf(dir), before) << "after a failure at \"" << failing << "\"";
            EXPECT_EQ(fs::exists(dir), oldSet) << failing;
        }
    }
}

TEST_F(SetWriter, AStandingFileOfASetIsRefusedUnlessReplaced) {
    fs::create_directories(dir);
    std::ofstream(dir / "SYS12.MCH") << "keep me";
    fs::create_symlink("nowhere", dir / "PROCODE2.QAR");  // a dangling link stands there too
    std::ofstream(dir / "NOTES.TXT") << "not ours";
    const Entries before = entriesOf(dir);
    try {
        writeCompanionSet(dir, setOf('n'));
        ADD_FAILURE() << "written over a standing set";
    } catch (const SetAlreadyThere& e) {
        EXPECT_EQ(e.names, (std::vector<std::string>{"PROCODE2.QAR", "SYS12.MCH"}));
        EXPECT_NE(std::string(e.what()).find("already holds PROCODE2.QAR, SYS12.MCH"), std::string::npos) << e.what();
    }
    EXPECT_EQ(entriesOf(dir), before);

    EXPECT_TRUE(writeCompanionSet(dir, setOf('n'), {true, {}}).empty());
    Entries expected = entriesOfSet('n');
    expected["NOTES.TXT"] = "not ours";
    EXPECT_EQ(entriesOf(dir), expected);
}

TEST_F(SetWriter, PlantedLinksAreNeverWrittenThrough) {
    fs::create_directories(dir);
    const fs::path victim = root / "victim";
    std::ofstream(victim) << "precious";
    // The writer's new files: never through a link, nor creating a dangling link's target.
    fs::create_symlink(victim, dir / "link");
    fs::create_symlink(root / "created", dir / "dangling");
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    for (const char* name : {"link", "dangling"}) {
        errno = 0;
        EXPECT_EQ(createNewFile(dirFd, name), -1) << name;
        EXPECT_EQ(errno, EEXIST) << name;
    }
    ::close(dirFd);
    EXPECT_FALSE(fs::exists(root / "created"));
    fs::remove(dir / "link");
    fs::remove(dir / "dangling");

    // The names a writer might use for its work, and a set's own name.
    for (const char* name : {"DATABASE.QAR.tmp", ".DATABASE.QAR", "PROCODE1.QAR"})
        fs::create_symlink(victim, dir / name);
    writeCompanionSet(dir, setOf('n'), {true, {}});
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    Entries expected = entriesOfSet('n');  // the set's own name now holds the new file, not the link
    expected["DATABASE.QAR.tmp"] = expected[".DATABASE.QAR"] = "-> " + victim.string();
    EXPECT_EQ(entriesOf(dir), expected);
}

}  // namespace
}  // namespace tav::mkdb
