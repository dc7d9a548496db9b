#!/usr/bin/env python3
"""Start-up time of the real label program: from the start of the process to
the first screen (the title screen's "Press Any Key To Continue" written to
the terminal), in a pseudo-terminal of 80 x 25, xterm-256color. The median of
21 starts; each program is then ended with SIGTERM.

    bench/startup_time.py BUILD_DIR        prints one JSON object

The figure is printed, not checked."""
import fcntl
import json
import os
import pty
import select
import signal
import statistics
import struct
import sys
import termios
import time

RUNS = 21
FIRST_SCREEN = b"Press Any Key To Continue"


def one_start(binary):
    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8", "TAVOMIRE_PRINTER": "/dev/null"}
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(sys.stdout.fileno(), termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execve(binary, [binary], env)
    seen = b""
    try:
        while FIRST_SCREEN not in seen:
            ready, _, _ = select.select([fd], [], [], 10)
            if not ready:
                raise RuntimeError("no first screen within 10 s")
            seen += os.read(fd, 65536)
        return (time.monotonic() - start) * 1000
    finally:
        os.kill(pid, signal.SIGTERM)
        while True:                      # drain until the program has gone
            try:
                if not os.read(fd, 65536):
                    break
            except OSError:
                break
        os.waitpid(pid, 0)
        os.close(fd)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    times = [one_start(os.path.join(build, "tavomire")) for _ in range(RUNS)]
    print(json.dumps({"startup_ms": statistics.median(times)}))


if __name__ == "__main__":
    main()
