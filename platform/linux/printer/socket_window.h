#pragma once
// What the kernel tells of a network printer's connection: whether it is
// still open and the receive window the printer last advertised.
#include <cstdint>
#include <optional>

namespace tav {

struct ConnectionWindow {
    bool open = false;               // neither reset nor closed
    std::optional<uint32_t> window;  // nothing where the kernel does not tell it (before Linux 5.4)
};

ConnectionWindow connectionWindow(int fd);

// Has the kernel probe an idle connection every second (TCP keep-alive):
// the printer's answer tells its window anew when nothing else would.
void probeWhenIdle(int fd);

}  // namespace tav
