#pragma once
// What the main of every tool shares: the exit statuses, one line on
// standard error for every message, standard output that must arrive, and
// the answers to --help and --version.
//
//   int main(int argc, char** argv) {
//       tav::cli::setToolName("tavomire-mkdb");
//       ...
//       if (bad) return tav::cli::usageError("expected PRODUCTS.csv and DIR");
#include <string>
#include <string_view>

namespace tav::cli {

// The exit statuses of every tool; a tool may add its own above them.
inline constexpr int exitDone = 0;      // done
inline constexpr int exitFailed = 1;    // failed while working (a printer, a disk, standard output)
inline constexpr int exitBadInput = 2;  // a bad command line, setting or input file

// The name that begins every message of the tool; main sets it first.
void setToolName(std::string_view name);
const std::string& toolName();

// One line on standard error: "NAME: line", its control bytes escaped
// (messages quote outside text: paths, codes, list lines).
void say(std::string_view line);

// A command line the tool cannot take: the problem and where the usage is
// told, as one line; returns exitBadInput.
int usageError(std::string_view problem);

// Writes to standard output and flushes it; false, and the cause said, when
// the text was lost.
bool print(std::string_view text);

// The answers to --help (the tool's usage text) and --version ("NAME 1.0"):
// exitDone, or exitFailed when standard output lost them.
int answerHelp(std::string_view usage);
int answerVersion();

}  // namespace tav::cli
