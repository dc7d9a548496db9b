// tavomire-preview: renders a captured printer stream to PNG or PDF.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/cli/tool_messages.h"
#include "tools/preview/preview_run.h"

int main(int argc, char** argv) {
    tav::cli::setToolName("tavomire-preview");
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Only a lone --version is answered here; beside other arguments it reaches the option parser,
    // which has no such option and refuses it.
    if (args == std::vector<std::string>{"--version"}) return tav::cli::answerVersion();
    const int status = tav::preview::runPreview(args, std::cout, std::cerr);
    // What was printed must have reached standard output.
    errno = 0;
    std::cout.flush();
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    // Saved before fclose, which may set errno itself.
    const int error = errno;
    // The fclose stands first so that it runs even after a failed flush; a failure here replaces
    // any status, also that of a failed check.
    if (std::fclose(stdout) != 0 || !written || !std::cout) {
        tav::cli::say(std::string("cannot write to standard output: ") +
                      std::strerror(error != 0 ? error : (errno != 0 ? errno : EIO)));
        return tav::cli::exitFailed;
    }
    return status;
}
