"""The first start in an 80 x 24 terminal: one that takes window-size
requests is asked for 80 x 25 and, when it grows, shows the title screen at
once and gets its size back at the end; one that ignores the request gets the
enlarge request; inside tmux or screen the request is never sent."""
import errno
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import tempfile
import termios
import time
import unittest

from tmux_harness import ENLARGE, MENU, PASSED_THROUGH, TITLE, TmuxSession, find_binary

REQUEST = b"\x1b[8;25;80t"
ANY_REQUEST = re.compile(rb"\x1b\[8;\d*;\d*t")
RESTORE = b"\x1b[8;24;80t"
ENLARGE_BYTES, TITLE_BYTES, MENU_BYTES = (text.encode() for text in (ENLARGE, TITLE, MENU))


def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class PtyTerminal:
    """Plays an xterm-like terminal on a pty of 80 x 24: records what the
    program writes and, when `answers`, grows to the size it asks for (the
    kernel signals the resize to the program)."""

    def __init__(self, answers, env=None):
        self.answers = answers
        self.output = b""
        self.dir = tempfile.mkdtemp(prefix="tavomire-pty-")
        environment = {"PATH": "/usr/bin:/bin", "HOME": self.dir, "TERM": "xterm-256color", "LANG": "C.UTF-8",
                       "TAVOMIRE_PRINTER": os.path.join(self.dir, "labels.prn")}
        environment.update({k: os.environ[k] for k in PASSED_THROUGH if k in os.environ})
        environment.update(env or {})
        binary = find_binary()
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                set_size(0, 24, 80)
                os.chdir(self.dir)
                os.execve(binary, [binary], environment)
            finally:
                os._exit(127)

    def pump(self, until, what, timeout=10.0, quiet=0.3):
        """Reads and answers until until(output) holds and the program has
        then written nothing for `quiet` seconds (it waits for a key)."""
        deadline = time.monotonic() + timeout
        last = time.monotonic()
        while not (until(self.output) and time.monotonic() - last >= quiet):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("timed out waiting for %s; output: %r" % (what, self.output[-400:]))
            ready, _, _ = select.select([self.master], [], [], min(left, 0.05))
            if not ready:
                continue
            last = time.monotonic()
            try:
                data = os.read(self.master, 65536)
            except OSError as e:
                if e.errno != errno.EIO:
                    raise
                data = b""
            if not data:
                raise AssertionError("the program ended waiting for %s; output: %r" % (what, self.output[-400:]))
            if self.answers and REQUEST in self.output + data and REQUEST not in self.output:
                set_size(self.master, 25, 80)
            self.output += data

    def send(self, data):
        os.write(self.master, data)

    def wait_exit(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.05)
                if ready:
                    self.output += os.read(self.master, 65536)
            except OSError:
                pass
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.pid = 0
                return os.waitstatus_to_exitcode(status)
        raise AssertionError("the program did not end")

    def close(self):
        if self.pid:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.master)
        shutil.rmtree(self.dir, ignore_errors=True)


class WindowSizeRequest(unittest.TestCase):
    def terminal(self, answers, env=None):
        t = PtyTerminal(answers, env)
        self.addCleanup(t.close)
        return t

    def test_a_terminal_that_grows_shows_the_title_screen_and_gets_its_size_back(self):
        t = self.terminal(answers=True)
        t.pump(lambda out: TITLE_BYTES in out, "the title screen")
        self.assertEqual(t.output.count(REQUEST), 1)
        self.assertNotIn(ENLARGE_BYTES, t.output)
        t.send(b"x")
        t.pump(lambda out: MENU_BYTES in out, "the main menu")
        t.send(b"q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertNotIn(ENLARGE_BYTES, t.output)
        self.assertEqual(t.output.count(RESTORE), 1)
        self.assertGreater(t.output.index(RESTORE), t.output.index(MENU_BYTES))

    def test_a_terminal_that_ignores_the_request_gets_the_enlarge_request(self):
        t = self.terminal(answers=False)
        t.pump(lambda out: ENLARGE_BYTES in out and b"xterm -geometry 80x25" in out, "the enlarge request")
        self.assertEqual(t.output.count(REQUEST), 1)
        set_size(t.master, 25, 80)       # the user resizes the window: the program goes on
        t.pump(lambda out: TITLE_BYTES in out, "the title screen")
        os.kill(t.pid, signal.SIGTERM)
        self.assertEqual(t.wait_exit(), -signal.SIGTERM)
        self.assertNotIn(RESTORE, t.output)   # the size is the user's, not the program's

    def test_never_sent_inside_tmux_or_screen(self):
        for term, env in (("tmux-256color", {}), ("screen", {}), ("xterm-256color", {"TMUX": "/tmp/tmux-0/x,1,0"}),
                          ("xterm-256color", {"STY": "1.pts-0.host"})):
            with self.subTest(term=term, env=env), TmuxSession(term=term, env=env, height=24, record=True) as t:
                t.wait_for_text(ENLARGE)
                t.resize(80, 25)
                t.wait_for_text(TITLE)
                self.assertIsNone(ANY_REQUEST.search(t.recorded_output()))
                t.signal(signal.SIGTERM)
                t.wait_exit()


if __name__ == "__main__":
    unittest.main()
