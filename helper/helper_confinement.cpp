#include "helper/helper_confinement.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "helper/search_helper_protocol.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAV_ADDRESS_SANITIZER 1
#endif
#endif

namespace tav::searchhelper {
namespace {

#if defined(__x86_64__)
constexpr uint32_t auditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t auditArch = AUDIT_ARCH_AARCH64;
#else
#error "the search helper's seccomp filter knows x86-64 and AArch64 only"
#endif

constexpr uid_t nobody = 65534;

// The system calls of the emulator at work, found by tracing the helper on
// every kind of routine (searches, self-modifying code, code that switches
// the CPU's mode, routines the sandbox stops, engines that crash): memory for
// its engines and translated code (mremap for a large realloc), the socket's
// reads and writes, its standard error, the lock of the exception unwinder
// (an engine that cannot be built raises one), and the end.
constexpr int allowedCalls[] = {
    SYS_read,
    SYS_write,
    SYS_mmap,
    SYS_munmap,
    SYS_mremap,
    SYS_mprotect,
    SYS_madvise,
    SYS_brk,
    SYS_futex,
    SYS_exit_group,
#if defined(TAV_ADDRESS_SANITIZER)
    // The address sanitizer's own: the stack bounds it looks up at every
    // longjmp of the emulator.
    SYS_sigaltstack,
#endif
};

std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool lowerLimit(int resource, rlim_t soft, rlim_t hard) {
    rlimit current{};
    if (getrlimit(resource, &current) != 0) return false;
    // Never above what the helper inherited.
    rlimit wanted{std::min(soft, current.rlim_max), std::min(hard, current.rlim_max)};
    wanted.rlim_cur = std::min(wanted.rlim_cur, wanted.rlim_max);
    return setrlimit(resource, &wanted) == 0;
}

std::string setLimits() {
    if (!lowerLimit(RLIMIT_CORE, 0, 0)) return failed("no core dumps");
    if (!lowerLimit(RLIMIT_FSIZE, 0, 0)) return failed("no file writes");
    if (!lowerLimit(RLIMIT_NOFILE, firstFreeFd, firstFreeFd)) return failed("no more files");
    // SIGXCPU at the soft limit, SIGKILL a second later.
    const auto cpuSeconds = static_cast<rlim_t>(helperCpuSeconds);
    if (!lowerLimit(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1)) return failed("the CPU time");
#if !defined(TAV_ADDRESS_SANITIZER)
    // The address sanitizer reserves terabytes of shadow memory up front; its
    // builds run the helper without this one limit.
    rlimit current{};
    getrlimit(RLIMIT_AS, &current);
    const rlim_t bytes = std::min<rlim_t>(addressSpaceBytes, current.rlim_cur);
    if (!lowerLimit(RLIMIT_AS, bytes, bytes)) return failed("the address space");
#endif
    return {};
}

// Root becomes nobody; the filter holds whether or not this works (for
// example where the user database or the capability is missing).
void giveUpRoot() {
    if (geteuid() != 0) return;
    const pid_t parent = getppid();
    if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0)
        return;
    // A change of user clears the parent-death signal: set it again, and
    // end at once if the program went meanwhile.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
}

std::vector<sock_filter> filterProgram() {
    std::vector<sock_filter> program;
    auto statement = [&](uint16_t code, uint32_t k) { program.push_back(BPF_STMT(code, k)); };
    auto jump = [&](uint16_t code, uint32_t k, uint8_t yes, uint8_t no) {
        program.push_back(BPF_JUMP(code, k, yes, no));
    };
    const uint32_t kill = SECCOMP_RET_KILL_PROCESS;
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    jump(BPF_JMP | BPF_JEQ | BPF_K, auditArch, 1, 0);
    statement(BPF_RET | BPF_K, kill);
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
#if defined(__x86_64__)
    // The x32 calls share the numbers' low bits: refused outright.
    jump(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1);
    statement(BPF_RET | BPF_K, kill);
#endif
    const uint8_t count = static_cast<uint8_t>(std::size(allowedCalls));
    for (uint8_t i = 0; i < count; ++i)
        jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(allowedCalls[i]), static_cast<uint8_t>(count - i), 0);
    statement(BPF_RET | BPF_K, kill);
    statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    return program;
}

}  // namespace

void closeOtherFiles() {
    if (syscall(SYS_close_range, firstFreeFd, ~0u, 0) == 0) return;
    for (int fd = firstFreeFd; fd < 65536; ++fd) close(fd);
}

std::string confineSearchHelper() {
    if (std::string problem = setLimits(); !problem.empty()) return problem;
    giveUpRoot();
    if (prctl(PR_SET_DUMPABLE, 0) != 0) return failed("not dumpable");
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return failed("no new privileges");
    std::vector<sock_filter> program = filterProgram();
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) return failed("the system call filter");
    return {};
}

}  // namespace tav::searchhelper
