/*
 * Reads a TCP connection's state and the peer's window with getsockopt and turns on keep-alive
 * probing with setsockopt; no state is kept here.
 */
#include "platform/linux/printer/socket_window.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace tav {

ConnectionWindow connectionWindow(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return {};
    ConnectionWindow c;
    // TCP_CLOSE (7) after a reset; a listening or connecting socket never comes here.
    c.open = info.tcpi_state != 7;
    // An older kernel fills in less of the structure and says so in length; the window then stays
    // empty, which callers can tell from a window of zero.
    if (length >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) c.window = info.tcpi_snd_wnd;
    return c;
}

void probeWhenIdle(int fd) {
    const int on = 1, second = 1, probes = 20;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &second, sizeof second);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &second, sizeof second);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

}  // namespace tav
