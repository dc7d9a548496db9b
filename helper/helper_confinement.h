#pragma once
// How the search helper shuts itself in before it runs foreign machine code:
// no files but its own five (helper_contract/search_helper_protocol.h), resource
// limits, no root, no new privileges, and a seccomp filter that lets through
// only what the emulator needs once it runs, and no new executable memory. Every system call outside the
// filter's list ends the helper at once (SIGSYS).
#include <cstdint>
#include <string>

namespace tav::searchhelper {

// The helper's address space: the libraries, the image and one engine's
// translation buffer, with room to spare. (Its CPU time: helperCpuSeconds.)
inline constexpr uint64_t addressSpaceBytes = uint64_t{1536} << 20;

// Closes every file from firstFreeFd up.
void closeOtherFiles();

// The user and group id a helper of that process id takes when it runs as
// root: one of its own, in a range far above the ids of accounts and of user
// namespaces' usual ranges, so that no other process may signal it and it may
// signal no one.
inline constexpr uint32_t helperUserIdBase = 0x7A000000;
constexpr uint32_t helperUserId(uint32_t helperPid) { return helperUserIdBase + (helperPid & 0x3FFFFF); }

// Gives up root (to helperUserId, refused when an account in /etc/passwd or
// /etc/group has that id), sets the limits, forbids new privileges, maps the
// emulator's translation buffer and installs the filter. Returns an empty
// string, or what failed.
std::string confineSearchHelper();

}  // namespace tav::searchhelper
