// tavomire-preview: renders a captured printer stream to PNG or PDF.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/preview/preview_run.h"

int main(int argc, char** argv) {
    const int status = tav::preview::runPreview(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    // What was printed must have reached standard output.
    errno = 0;
    std::cout.flush();
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int error = errno;
    if (std::fclose(stdout) != 0 || !written || !std::cout) {
        std::cerr << "tavomire-preview: cannot write standard output: "
                  << std::strerror(error != 0 ? error : (errno != 0 ? errno : EIO)) << '\n';
        return tav::preview::exitFailed;
    }
    return status;
}
