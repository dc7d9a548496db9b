/*
 * Sends diagnostics to standard error as one prefixed line each and program output to standard
 * output with a flush, both using the one tool name that nameOfTool keeps.
 */
#include "tools/cli/tool_messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/message_text.h"

namespace tav::cli {

namespace {

std::string& nameOfTool() {
    static std::string name = "tavomire";
    return name;
}

}  // namespace

void setToolName(std::string_view name) { nameOfTool() = name; }

const std::string& toolName() { return nameOfTool(); }

void say(std::string_view line) {
    // The line is put together first so that prefix, text and line end go out in a single fwrite.
    std::string text = toolName();
    text += ": ";
    text += withControlBytesEscaped(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

int usageError(std::string_view problem) {
    std::string line(problem);
    line += " (" + toolName() + " --help shows the usage)";
    say(line);
    return exitBadInput;
}

bool print(std::string_view text) {
    // fwrite may only fill the stdio buffer; the flush brings out a failure such as a full disk.
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return true;
    say(std::string("cannot write to standard output: ") + std::strerror(errno));
    return false;
}

int answerHelp(std::string_view usage) { return print(usage) ? exitDone : exitFailed; }

int answerVersion() { return print(toolName() + " " TAVOMIRE_VERSION "\n") ? exitDone : exitFailed; }

}  // namespace tav::cli
