// The whole preview program, callable in-process: options, reading the
// stream, writing the pages, and the symbol check.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tav::preview {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitUnreadableSymbol = 3;

// `args` excludes the program name.  Never throws for bad input or output.
int runPreview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tav::preview
