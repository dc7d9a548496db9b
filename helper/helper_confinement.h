#pragma once
// How the search helper shuts itself in before it runs foreign machine code:
// no files but its own five (helper/search_helper_protocol.h), resource
// limits, no root, no new privileges, and a seccomp filter that lets through
// only what the emulator needs once it runs. Every system call outside the
// filter's list ends the helper at once (SIGSYS).
#include <cstdint>
#include <string>

namespace tav::searchhelper {

// The helper's address space: the libraries, the image and one engine's
// translation buffer, with room to spare. (Its CPU time: helperCpuSeconds.)
inline constexpr uint64_t addressSpaceBytes = uint64_t{1536} << 20;

// Closes every file from firstFreeFd up.
void closeOtherFiles();

// Sets the limits, gives up root (to nobody, where it can), forbids new
// privileges and installs the filter. Returns an empty string, or what failed.
std::string confineSearchHelper();

}  // namespace tav::searchhelper
