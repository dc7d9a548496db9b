/*
 * Passes blocks of up to 64 KiB from a descriptor to the reader until the input ends, a read fails
 * or the reader wants no more.
 */
#include "tools/csv/csv_list_file.h"

#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace tav::csv {

int readListFile(const std::string& path, ListReader& reader) {
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buffer[65536];
    int failure = 0;
    while (reader.wantsMore()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal has delivered nothing and is simply made again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failure = errno;
        if (n <= 0) break;
        reader.feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
    if (fd != STDIN_FILENO) ::close(fd);
    return failure;
}

}  // namespace tav::csv
