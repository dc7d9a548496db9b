// The set writer on a real directory: a reader sees one whole set at every
// instant, whatever step fails or wherever the run is killed, and the next run
// tidies up what a killed one left; a second run while one runs is refused; a
// standing set is refused unless it is to be replaced; no link planted in the
// directory is ever written through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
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
        } else if (entry.is_directory()) {
            entries[name] = "(a folder)";
        } else if (false) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            entries[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return entries;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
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

// What a reader sees: the content under each of the six names, links followed.
Entries visible(const fs::path& dir) {
    Entries seen;
    for (const CompanionFile& file : setOf('x')) {
        std::ifstream in(dir / file.name, std::ios::binary);
        if (in) seen[file.name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return seen;
}

// The entries besides the six names, the standing-set link and the folder it
// names: what a run left behind.
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> left;
    const fs::path link = dir / standingSetLink;
    const std::string standing = fs::is_symlink(link) ? fs::read_symlink(link).string() : "";
    for (const auto& [name, content] : entriesOf(dir))
        if (!entriesOfSet('x').count(name) && name != standingSetLink && name != standing) left.push_back(name);
    return left;
}

// The old set the directory holds before a run: none, one this writer made,
// or plain files (another program's, or an older writer's).
enum class OldSet { none, links, files };

void writeOldSet(const fs::path& dir, OldSet old) {
    fs::remove_all(dir);
    if (old == OldSet::links) writeCompanionSet(dir, setOf('o'));
    if (old != OldSet::files) return;
    fs::create_directories(dir);
    for (const auto& [name, content] : entriesOfSet('o')) std::ofstream(dir / name, std::ios::binary) << content;
}

const char* describe(OldSet old) {
    return old == OldSet::none ? "into a new directory" : old == OldSet::links ? "over a set" : "over plain files";
}

// Every step fails in its turn: what stands afterwards shows the old set (or
// no directory, where there was none), never a part of the new one; and
// before every step of a run that works, a reader sees one whole set.
TEST_F(SetWriter, AFailureAtAnyStepLeavesTheOldSetOrNone) {
    for (const OldSet old : {OldSet::none, OldSet::links, OldSet::files}) {
        SCOPED_TRACE(describe(old));
        std::vector<std::string> steps;
        writeOldSet(dir, old);
        const Entries before = visible(dir);
        writeCompanionSet(dir, setOf('n'), {true, [&](const std::string& step) {
                                                steps.push_back(step);
                                                const Entries seen = visible(dir);
                                                EXPECT_TRUE(seen == before || seen == entriesOfSet('n'))
                                                    << "a mixed set before \"" << step << "\"";
                                            }});
        EXPECT_EQ(visible(dir), entriesOfSet('n'));
        EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
        ASSERT_GE(steps.size(), 21u);  // the new set's folder, six files written, synced, closed, six links, the switch
        for (const std::string& failing : steps) {
            writeOldSet(dir, old);
            SetWriteOptions options{true, [&](const std::string& step) {
                                        if (step == failing) throw InjectedFault();
                                    }};
            EXPECT_THROW(writeCompanionSet(dir, setOf('n'), options), InjectedFault) << failing;
            EXPECT_EQ(visible(dir), before) << "after a failure at \"" << failing << "\"";
            EXPECT_EQ(fs::exists(dir), old != OldSet::none) << failing;
            if (fs::exists(dir)) {
                EXPECT_EQ(leftovers(dir), std::vector<std::string>{}) << failing;
            }
        }
    }
}

// Hidden names a run of this writer could have left, but planted by someone
// else: links where it leaves a folder or a file (to a folder and a file
// outside that must stay as they are) and, as root, a folder, a file and a
// link of another user. The next run leaves
// them alone and says so; the names planted.
std::vector<std::string> plantLookalikes(const fs::path& dir, const fs::path& outside) {
    fs::create_directories(outside / "folder");
    std::ofstream(outside / "folder" / "DATABASE.QAR") << "theirs";
    std::ofstream(outside / "file") << "theirs";
    std::vector<std::string> planted = {".tavomire-set-LinkLinkLi", ".DATABASE.QAR.LinkLinkLi",
                                        ".SYS12.MCH.old.LinkLinkLi"};
    fs::create_symlink(outside / "folder", dir / planted[0]);
    for (size_t i = 1; i < planted.size(); ++i) fs::create_symlink(outside / "file", dir / planted[i]);
    if (::geteuid() == 0) {
        constexpr uid_t nobody = 65534;
        fs::create_directories(dir / ".tavomire-set-NobodyNobo");
        std::ofstream(dir / ".tavomire-set-NobodyNobo" / "SYS11.MCH") << "theirs";
        std::ofstream(dir / ".PROCODE1.QAR.NobodyNobo") << "theirs";
        fs::create_symlink("elsewhere", dir / ".tavomire-link-NobodyNobo");
        for (const char* name : {".tavomire-set-NobodyNobo/SYS11.MCH", ".tavomire-set-NobodyNobo",
                                 ".PROCODE1.QAR.NobodyNobo", ".tavomire-link-NobodyNobo"})
            EXPECT_EQ(::lchown((dir / name).c_str(), nobody, nobody), 0) << name;
        planted.insert(planted.end(),
                       {".tavomire-set-NobodyNobo", ".PROCODE1.QAR.NobodyNobo", ".tavomire-link-NobodyNobo"});
    }
    std::sort(planted.begin(), planted.end());
    return planted;
}

// A run killed before any of its steps leaves the old set or the new one
// whole; the next run removes what it left, says so, and writes its set:
// the directory then holds the six names, the standing-set link, its folder
// with the six files alone, and of the hidden names only those it did not
// leave, untouched and told of.
TEST_F(SetWriter, ARunKilledAtAnyStepLeavesAWholeSetAndTheNextRunTidiesUp) {
    for (const OldSet old : {OldSet::none, OldSet::links, OldSet::files}) {
        SCOPED_TRACE(describe(old));
        std::vector<std::string> steps;
        writeOldSet(dir, old);
        writeCompanionSet(dir, setOf('n'), {true, [&](const std::string& step) { steps.push_back(step); }});
        for (const std::string& killing : steps) {
            writeOldSet(dir, old);
            const Entries before = visible(dir);
            const pid_t child = fork();
            if (child == 0) {
                writeCompanionSet(dir, setOf('n'), {true, [&](const std::string& step) {
                                                        if (step == killing) raise(SIGKILL);
                                                    }});
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << killing;
            const Entries seen = visible(dir);
            EXPECT_TRUE(seen == before || seen == entriesOfSet('n')) << "a mixed set after a kill at " << killing;
            const bool leftSomething = fs::exists(dir) && !leftovers(dir).empty();
            fs::create_directories(dir);
            fs::remove_all(root / "outside");
            const std::vector<std::string> planted = plantLookalikes(dir, root / "outside");
            const Entries outside = entriesOf(root / "outside");
            const Entries theirs = entriesOf(root / "outside" / "folder");
            const SetWriteReport next = writeCompanionSet(dir, setOf('c'), {true, {}});
            EXPECT_EQ(visible(dir), entriesOfSet('c')) << killing;
            EXPECT_EQ(leftovers(dir), planted) << killing;
            EXPECT_EQ(entriesOf(dir / standingSetLink), entriesOfSet('c')) << killing;
            EXPECT_EQ(entriesOf(root / "outside"), outside) << killing;
            EXPECT_EQ(entriesOf(root / "outside" / "folder"), theirs) << killing;
            EXPECT_EQ(!next.recovered.empty(), leftSomething) << killing << "\n" << joined(next.recovered);
            EXPECT_EQ(next.problems.size(), planted.size()) << killing << "\n" << joined(next.problems);
            for (const std::string& name : planted)
                EXPECT_NE(joined(next.problems).find("left " + name + " in "), std::string::npos) << name;
            if (::geteuid() == 0) {
                EXPECT_EQ(entriesOf(dir / ".tavomire-set-NobodyNobo").at("SYS11.MCH"), "theirs") << killing;
                EXPECT_NE(joined(next.problems).find("alone: it belongs to user 65534, not to this one"),
                          std::string::npos);
            }
            fs::remove_all(dir);
        }
    }
}

TEST_F(SetWriter, AStandingSetOfAnotherUserIsRefusedAndLeftAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of another user are made as root";
    writeCompanionSet(dir, setOf('o'));
    const fs::path link = dir / standingSetLink;
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    const Entries before = entriesOf(dir);
    const Entries files = entriesOf(link);
    try {
        writeCompanionSet(dir, setOf('n'), {true, {}});
        ADD_FAILURE() << "written over another user's set";
    } catch (const SetWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("belongs to another user; nothing is written while it stands"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(entriesOf(dir), before);
    EXPECT_EQ(entriesOf(link), files);
}

TEST_F(SetWriter, ASecondRunWhileOneRunsIsRefused) {
    writeCompanionSet(dir, setOf('o'));
    bool tried = false;
    writeCompanionSet(dir, setOf('a'), {true, [&](const std::string& step) {
                                            if (step != "write SYS11.MCH") return;
                                            tried = true;
                                            try {
                                                writeCompanionSet(dir, setOf('b'), {true, {}});
                                                ADD_FAILURE() << "a second run wrote while the first ran";
                                            } catch (const SetBusy& e) {
                                                EXPECT_NE(std::string(e.what()).find("another tavomire-mkdb is "
                                                                                     "writing into"),
                                                          std::string::npos)
                                                    << e.what();
                                            }
                                        }});
    EXPECT_TRUE(tried);
    EXPECT_EQ(visible(dir), entriesOfSet('a'));
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
}

TEST_F(SetWriter, TheHiddenFilesOfAnOlderWritersUnfinishedRunAreRecovered) {
    writeOldSet(dir, OldSet::files);
    fs::rename(dir / "SYS12.MCH", dir / ".SYS12.MCH.old.AbCdEfGhIj");  // set aside, never put back
    std::ofstream(dir / ".DATABASE.QAR.0123456789") << "half written";
    std::ofstream(dir / ".PROCODE1.QAR.old.ZZZZZZZZZZ") << "set aside, its name stands again";
    const SetWriteReport report = writeCompanionSet(dir, setOf('n'), {true, {}});
    EXPECT_EQ(report.recovered.size(), 3u);
    EXPECT_NE(joined(report.recovered).find("put .SYS12.MCH.old.AbCdEfGhIj back as SYS12.MCH"), std::string::npos)
        << joined(report.recovered);
    EXPECT_EQ(visible(dir), entriesOfSet('n'));
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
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

    EXPECT_TRUE(writeCompanionSet(dir, setOf('n'), {true, {}}).problems.empty());
    EXPECT_EQ(visible(dir), entriesOfSet('n'));
    EXPECT_EQ(entriesOf(dir).at("NOTES.TXT"), "not ours");
    EXPECT_EQ(entriesOf(dir).at("DATABASE.QAR"), "-> .tavomire-set/DATABASE.QAR");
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
    EXPECT_EQ(visible(dir), entriesOfSet('n'));  // the set's own name now leads to the new file
    EXPECT_EQ(entriesOf(dir).at("DATABASE.QAR.tmp"), "-> " + victim.string());
    EXPECT_EQ(entriesOf(dir).at(".DATABASE.QAR"), "-> " + victim.string());
}

}  // namespace
}  // namespace tav::mkdb
