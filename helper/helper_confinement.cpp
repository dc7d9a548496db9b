#include "helper/helper_confinement.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <fcntl.h>

#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "helper/routine_engine.h"
#include "helper/translation_buffer.h"
#include "helper_contract/search_helper_protocol.h"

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

// The system calls of the emulator at work, found by tracing the helper on
// every kind of routine (searches, self-modifying code, code that switches
// the CPU's mode, routines the sandbox stops, engines that crash): memory for
// its engines and translated code (mremap for a large realloc), the socket's
// reads and writes, its standard error, the lock of the exception unwinder
// (an engine that cannot be built raises one), and the end. mmap and mprotect
// pass only without PROT_EXEC: the one executable mapping, the translation
// buffer, is made before the filter goes on (helper/translation_buffer.h).
constexpr int callsWithoutExec[] = {SYS_mmap, SYS_mprotect};
constexpr int allowedCalls[] = {
    SYS_read,
    SYS_write,
    SYS_munmap,
    SYS_mremap,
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

// Whether a line of /etc/passwd or /etc/group gives the id in one of the
// numeric fields (counted from 0).
bool idInFile(const char* path, uint32_t id, std::initializer_list<int> fields) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char bytes[4096];
    ssize_t got;
    while ((got = read(fd, bytes, sizeof bytes)) > 0 && text.size() < (size_t{16} << 20))
        text.append(bytes, static_cast<size_t>(got));
    close(fd);
    const std::string wanted = std::to_string(id);
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        const size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        const std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        int field = 0;
        size_t at = 0;
        for (;;) {
            const size_t end = std::min(line.find(':', at), line.size());
            for (int f : fields)
                if (f == field && line.substr(at, end - at) == wanted) return true;
            if (end == line.size()) break;
            at = end + 1;
            ++field;
        }
        lineStart = lineEnd + 1;
    }
    return false;
}

// Root becomes the helper's own user (helperUserId), so that no other user's
// process can signal it and it can signal no one. The filter holds whether or
// not this works (where the id is not mapped in a user namespace, it stays
// as it was, and then becomes nobody where it can).
std::string giveUpRoot() {
    if (geteuid() != 0) return {};
    const pid_t parent = getppid();
    const uint32_t id = helperUserId(static_cast<uint32_t>(getpid()));
    if (idInFile("/etc/passwd", id, {2, 3}) || idInFile("/etc/group", id, {2}))
        return "the helper's user id " + std::to_string(id) + " belongs to an account";
    if (setgroups(0, nullptr) != 0) return failed("no supplementary groups");
    if (setresgid(id, id, id) != 0 || setresuid(id, id, id) != 0) {
        if (errno != EINVAL) return failed("the helper's own user id");
        constexpr uid_t nobody = 65534;
        if (setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0) return {};
    }
    // A change of user clears the parent-death signal: set it again, and
    // end at once if the program went meanwhile.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    return {};
}

std::vector<sock_filter> filterProgram() {
    std::vector<sock_filter> program;
    auto statement = [&](uint16_t code, uint32_t k) { program.push_back(BPF_STMT(code, k)); };
    auto jump = [&](uint16_t code, uint32_t k, size_t yes, size_t no) {
        program.push_back(BPF_JUMP(code, k, static_cast<uint8_t>(yes), static_cast<uint8_t>(no)));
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
    // The comparisons, then: kill; the protection check (kill or allow); allow.
    const size_t checks = std::size(callsWithoutExec), allowed = std::size(allowedCalls);
    const size_t comparisons = checks + allowed;
    static_assert(std::size(callsWithoutExec) + std::size(allowedCalls) < 250, "jumps reach 255 instructions");
    for (size_t i = 0; i < checks; ++i)
        jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(callsWithoutExec[i]), comparisons - i, 0);
    for (size_t i = 0; i < allowed; ++i)
        jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(allowedCalls[i]), allowed - i + 3, 0);
    statement(BPF_RET | BPF_K, kill);
    // The protection is the third argument of both; its low 32 bits.
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 2 * sizeof(uint64_t));
    jump(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 0, 1);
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
    if (std::string problem = giveUpRoot(); !problem.empty()) return problem;
    if (std::string problem = setLimits(); !problem.empty()) return problem;
    if (prctl(PR_SET_DUMPABLE, 0) != 0) return failed("not dumpable");
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return failed("no new privileges");
    // The engines' one executable mapping. Without the room for it (an
    // address-space limit), the engines find none either: error 7 at the call.
    if (reserveTranslationBuffer(RoutineEngine::translationBufferBytes)) RoutineEngine::useReservedTranslationBuffer();
    std::vector<sock_filter> program = filterProgram();
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) return failed("the system call filter");
    return {};
}

}  // namespace tav::searchhelper
