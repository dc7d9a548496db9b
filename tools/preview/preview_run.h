#pragma once
// The whole preview program, callable in-process: options, reading the
// stream, writing the pages, and the symbol check.
#include <iosfwd>
#include <string>
#include <vector>

namespace tav::preview {

inline constexpr int exitDone = 0;
inline constexpr int exitFailed = 1;
inline constexpr int exitUsage = 2;
inline constexpr int exitUnreadableSymbol = 3;

// `args` excludes the program name.  Never throws for bad input or output.
int runPreview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tav::preview
