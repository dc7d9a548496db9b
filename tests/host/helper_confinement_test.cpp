// The search helper's confinement, the real one: a child of the test shuts
// itself in as the helper does, then makes one system call. The calls the
// emulator needs come back; every other one, and every executable mapping
// after the translation buffer's, ends the child by SIGSYS (a 32-bit call by
// int 0x80 by that, or by the kernel's own refusal of the gate, and never has
// its effect). The emulator itself then works engine after engine on the one
// buffer.
#include "helper/helper_confinement.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "helper/routine_engine.h"
#include "helper_contract/far_call_frame.h"
#include "tests/host/routine_fixtures.h"

namespace tav {
namespace {

// The child's status for a system call's result: 0 when it worked.
int ok(long result) { return result < 0 ? 1 : 0; }

// What a child leaves after `work`, confined first or not: "exit N" or "signal N".
std::string childEnds(const std::function<int()>& work, bool confined = true) {
    const pid_t child = fork();
    if (child == 0) {
        if (confined && !searchhelper::confineSearchHelper().empty()) _exit(90);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}
std::string confinedChildEnds(const std::function<int()>& work) { return childEnds(work); }

#if defined(__x86_64__)
// mkdir(path, 0700) through the 32-bit system-call gate, int 0x80, whose
// arguments are 32 bits wide: `path` must lie in the low 4 GiB.
int mkdirBy32BitCall(const char* path) {
    long result = 39;  // mkdir in the 32-bit table
    asm volatile("int $0x80" : "+a"(result) : "b"(path), "c"(0700) : "memory");
    return ok(result);
}
#endif

TEST(HelperConfinement, LetsThroughOnlyTheEmulatorsCallsAndNoNewExecutableMemory) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    static int futexWord = 0;
    const std::string sigsys = "signal " + std::to_string(SIGSYS);
    const struct {
        const char* name;
        std::function<int()> call;
        std::string ends;
    } cases[] = {
        {"read",
         [&] {
             char c;
             return ok(syscall(SYS_read, pipeFds[0], &c, 1));
         },
         "exit 0"},
        {"write", [&] { return ok(syscall(SYS_write, pipeFds[1], "y", 1)); }, "exit 0"},
        {"mmap, read and write",
         [] {
             return ok(syscall(SYS_mmap, nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
         },
         "exit 0"},
        {"mprotect, read only", [&] { return ok(syscall(SYS_mprotect, page, 4096, PROT_READ)); }, "exit 0"},
        {"mremap", [&] { return ok(syscall(SYS_mremap, page, 4096, 8192, MREMAP_MAYMOVE)); }, "exit 0"},
        {"madvise", [&] { return ok(syscall(SYS_madvise, page, 4096, MADV_DONTNEED)); }, "exit 0"},
        {"munmap", [&] { return ok(syscall(SYS_munmap, page, 4096)); }, "exit 0"},
        {"brk", [] { return ok(syscall(SYS_brk, nullptr)); }, "exit 0"},
        {"futex", [] { return ok(syscall(SYS_futex, &futexWord, FUTEX_WAKE, 1, nullptr, nullptr, 0)); }, "exit 0"},
        {"exit_group", [] { return static_cast<int>(syscall(SYS_exit_group, 7)); }, "exit 7"},
        {"openat", [] { return ok(syscall(SYS_openat, AT_FDCWD, "/etc/hostname", O_RDONLY)); }, sigsys},
        {"socket", [] { return ok(syscall(SYS_socket, AF_UNIX, SOCK_STREAM, 0)); }, sigsys},
        {"kill", [] { return ok(syscall(SYS_kill, getppid(), 0)); }, sigsys},
        {"execve",
         [] {
             char* none[] = {nullptr};
             return ok(syscall(SYS_execve, "/bin/true", none, none));
         },
         sigsys},
        {"ptrace", [] { return ok(syscall(SYS_ptrace, PTRACE_TRACEME, 0, nullptr, nullptr)); }, sigsys},
        {"getpid", [] { return ok(syscall(SYS_getpid)); }, sigsys},
        {"mmap, executable",
         [] { return ok(syscall(SYS_mmap, nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)); },
         sigsys},
        {"mmap, writable and executable",
         [] {
             return ok(syscall(SYS_mmap, nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS,
                               -1, 0));
         },
         sigsys},
        {"mprotect, executable", [&] { return ok(syscall(SYS_mprotect, page, 4096, PROT_READ | PROT_EXEC)); }, sigsys},
#if defined(__x86_64__)
        {"an x32 call", [] { return ok(syscall(0x40000000 | SYS_getpid)); }, sigsys},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(confinedChildEnds(c.call), c.ends) << c.name;
    munmap(page, 4096);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

#if defined(__x86_64__)
// A 32-bit call by int 0x80 never happens in the helper. Where the kernel runs
// 32-bit calls the filter ends the child by SIGSYS; where it does not (no
// 32-bit emulation, as on some virtual machines) the instruction faults before
// the filter sees it, and the child ends by the signal an unconfined child
// gets for it. Either way the folder is never made.
TEST(HelperConfinement, AThirtyTwoBitCallNeverHappens) {
    void* low = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(low, MAP_FAILED);
    char* path = static_cast<char*>(low);
    const char* tmp = std::getenv("TMPDIR");
    const std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavomire-int80-XXXXXX";
    ASSERT_LT(pattern.size(), 4000u);
    std::strcpy(path, pattern.c_str());
    ASSERT_NE(mkdtemp(path), nullptr) << std::strerror(errno);
    const std::string work = path;

    std::strcpy(path, (work + "/unconfined").c_str());
    const std::string unconfined = childEnds([path] { return mkdirBy32BitCall(path); }, false);
    struct stat made {};
    const bool gateWorks = stat(path, &made) == 0;
    // Without the filter the call is made, or the instruction is refused by a signal.
    EXPECT_TRUE(gateWorks ? unconfined == "exit 0" : unconfined.rfind("signal ", 0) == 0) << unconfined;
    rmdir(path);

    std::strcpy(path, (work + "/confined").c_str());
    const std::string confined = confinedChildEnds([path] { return mkdirBy32BitCall(path); });
    const std::string sigsys = "signal " + std::to_string(SIGSYS);
    if (gateWorks) {
        EXPECT_EQ(confined, sigsys);
    } else {
        EXPECT_TRUE(confined == sigsys || confined == unconfined) << confined << ", unconfined: " << unconfined;
    }
    EXPECT_NE(stat(path, &made), 0) << "the confined child made " << path;
    rmdir(path);
    rmdir(work.c_str());
    munmap(low, 4096);
}
#endif

TEST(HelperConfinement, TheEmulatorRunsEngineAfterEngineOnItsOneTranslationBuffer) {
    void* mapped = mmap(nullptr, RealModeMemory::size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* image = static_cast<uint8_t*>(mapped);
    RealModeMemory memory;
    farcall::pushReturnAddress(memory.data());
    // Each call adds one to a byte of the image: code translated anew in
    // every engine, on the buffer the engine before it gave back.
    test::place(memory, test::entry, test::assemble("mov ax, 6000h\nmov ds, ax\ninc byte [1]\nretf"));
    std::memcpy(image, memory.data(), RealModeMemory::size);
    EXPECT_EQ(confinedChildEnds([image] {
                  for (int round = 0; round < 5; ++round) {
                      RoutineEngine engine(image);
                      if (!engine.call(0x5000, 0xFE00, 1000).returned) return 1;
                  }
                  return 0;
              }),
              "exit 0");
    EXPECT_EQ(image[test::keyBuffer + 1], 5);
    munmap(mapped, RealModeMemory::size);
}

}  // namespace
}  // namespace tav
