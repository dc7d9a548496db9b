#!/usr/bin/env python3
"""Printing as shops do it, end to end with the real binary in tmux: every
run is a printer session of its own (a capture file moved between runs, one
connection a run to a network printer on a local TCP listener, a pty as a
serial printer), one run at a time per printer (two programs on one capture
file), the reason of every refusal below the printer box (a missing
directory, permission denied for a user without access, a dangling link),
a file-size limit as DISK FULL, a printer that stops reading as a time-out,
and Escape stopping a long run after the current label."""
import fcntl
import os
import re
import select
import socket
import subprocess
import tempfile
import termios
import threading
import time
import unittest

import faults_support as f
from printer_bytes import label_run
from test_printer import LONG_CODE, wait_run_over
from tmux_harness import TmuxSession, find_binary

BUSY = "PRINTER BUSY -- WAITING FOR ANOTHER RUN"

def print_again(t, code, count):
    """From the empty entry screen: the code, an empty text line, the count."""
    t.send_text(code)
    t.send_keys("Enter")
    t.wait_for_cursor(lambda c: (c["row"], c["column"]) == (10, 26), "the cursor on the text field")
    t.send_keys("Enter")
    t.wait_for_text(f.COUNT)
    t.type_count(count)


def quit_from_entry(test, t):
    wait_run_over(t)
    t.back_to_main_menu()
    test.assertEqual(t.quit(), 0)
    test.assertEqual(t.not_restored(), [])


def cause_below_box(screen):
    """Rows 19 and 20 inside the frame, as one line."""
    return " ".join(part for part in (screen.text(19, 2, 78).strip(), screen.text(20, 2, 78).strip()) if part)


def wait_cause(t, words, timeout=30):
    """Waits for the printer box with `words` below it; returns the cause line."""
    screen = t.wait_until(lambda s: s.contains(f.BOX_TEXT) and words in cause_below_box(s),
                          "the printer box saying %r" % words, timeout)
    return cause_below_box(screen)


def wrapper(directory, lines):
    """An executable script that runs the program after the given shell lines."""
    path = os.path.join(directory, "run-tavomire")
    with open(path, "w") as out:
        out.write("#!/bin/sh\n" + "\n".join(lines) + "\n")
    os.chmod(path, 0o755)
    return path


class Listener:
    """A network printer's raw port on the loopback: accepts connections one
    after the other and keeps what each sent; with reads=False it accepts and
    reads nothing."""

    def __init__(self, reads=True, closed=None):
        """`closed`: a socket of closed_port() to listen on, the port it holds."""
        self.server = closed or closed_port()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.server.listen(4)
        self.port = self.server.getsockname()[1]
        self.reads = reads
        self.connections = []
        self.accepted = 0
        self.lock = threading.Lock()
        self.stopping = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stopping:
            try:
                select.select([self.server], [], [])
                with self.lock:
                    connection, _ = self.server.accept()
                    self.accepted += 1
            except OSError:
                return
            data = bytearray()
            while self.reads:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                data += chunk
            while not self.reads and not self.stopping:
                time.sleep(0.05)
            connection.close()
            self.connections.append(bytes(data))

    def connections_made(self):
        """The connections accepted, and one more when any waits to be: once
        the client has ended, all it made (0 or 1 more than counted)."""
        with self.lock:
            return self.accepted + len(select.select([self.server], [], [], 0)[0])

    def wait_connections(self, count, timeout=30):
        end = time.time() + timeout
        while len(self.connections) < count and time.time() < end:
            time.sleep(0.02)
        return list(self.connections)

    def wait_runs(self, runs, timeout=30):
        """The runs as they came, each the bytes of its connections: one
        connection a run where the window tells of the printer's reads, else
        one a label; None where connections cross a run's end."""
        end = time.time() + timeout
        total = sum(map(len, runs))
        while sum(map(len, self.connections)) < total and time.time() < end:
            time.sleep(0.02)
        came, pieces = [], list(self.connections)
        for run in runs:
            got = b""
            while pieces and len(got) < len(run):
                got += pieces.pop(0)
            came.append(got)
        return came if sum(map(len, came)) == sum(map(len, self.connections)) else None

    def close(self):
        self.stopping = True
        try:
            self.server.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.server.close()
        self.thread.join(10)


def closed_port():
    """A TCP socket bound to a port of the loopback that the kernel chose, not
    listening: a connection to it is refused, and no other program can take
    the port while the socket is open."""
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    return server


class SlowFifoReader:
    """Reads a FIFO 1 KB every 20 ms (a label of size 5 in about 0.4 s) or
    every `pause` seconds, with the smallest pipe buffer, until the writer
    closes it after having written."""

    def __init__(self, path, pause=0.02):
        self.pause = pause
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        fcntl.fcntl(self.fd, fcntl.F_SETPIPE_SZ, 4096)
        self.data = bytearray()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while True:
            try:
                chunk = os.read(self.fd, 1024)
            except BlockingIOError:
                chunk = None
            if chunk == b"" and self.data:
                break          # the writer has closed the FIFO
            if chunk:
                self.data += chunk
            time.sleep(self.pause)
        os.close(self.fd)

    def finish(self):
        self.thread.join(60)
        return bytes(self.data)


class PrinterSessions(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tavomire-sessions-")
        os.chmod(self.work, 0o755)
        self.addCleanup(subprocess.run, ["rm", "-rf", self.work])

    def test_a_capture_file_moved_between_two_runs_keeps_only_its_own_run(self):
        with TmuxSession() as t:
            t.start_run( "123", 2)
            wait_run_over(t)
            capture = os.path.join(t.cwd, "LPT1.PRN")
            os.rename(capture, os.path.join(t.cwd, "LOOKED-AT.PRN"))
            print_again(t, "123", 1)
            quit_from_entry(self, t)
            with open(os.path.join(t.cwd, "LOOKED-AT.PRN"), "rb") as moved, open(capture, "rb") as new:
                self.assertEqual(moved.read(), label_run("123", count=2))
                self.assertEqual(new.read(), label_run("123", count=1))

    def test_a_network_printer_gets_each_run_on_its_own_and_retry_connects_once_it_listens(self):
        printer = Listener()
        self.addCleanup(printer.close)
        with TmuxSession(env={"TAVOMIRE_PRINTER": "socket://127.0.0.1:%d" % printer.port}) as t:
            t.start_run( "123", 2)
            wait_run_over(t)
            print_again(t, "123", 3)
            quit_from_entry(self, t)
        runs = [label_run("123", count=2), label_run("123", count=3)]
        self.assertEqual(printer.wait_runs(runs), runs)

        closed = closed_port()
        port = closed.getsockname()[1]
        destination = "socket://127.0.0.1:%d" % port
        with TmuxSession(env={"TAVOMIRE_PRINTER": destination}) as t:
            t.start_run( "123", 3)
            self.assertEqual(wait_cause(t, "connection refused"),
                             "%s: connection refused: nothing listens on port %d (is the printer on?)"
                             % (destination, port))
            later = Listener(closed=closed)      # the printer is switched on
            self.addCleanup(later.close)
            t.send_keys("r")
            quit_from_entry(self, t)
        self.assertEqual(later.wait_runs([label_run("123", count=3)]), [label_run("123", count=3)])

    def test_a_network_printer_that_stops_reading_is_a_time_out(self):
        printer = Listener(reads=False)
        self.addCleanup(printer.close)
        env = {"TAVOMIRE_PRINTER": "socket://127.0.0.1:%d" % printer.port, "TAVOMIRE_PRINTER_TIMEOUT": "1"}
        with TmuxSession(env=env) as t:
            t.start_run( LONG_CODE, 999, size_key="5")
            f.wait_error_screen(t, "DEVICE TIME OUT", 24)
            self.assertEqual(t.wait_exit(timeout=30), 1)
            self.assertEqual(t.not_restored(), [])
            self.assertIn("(socket://127.0.0.1:%d: the printer took no byte for 1 second" % printer.port, t.stderr())

    def test_a_serial_printer_gets_the_bytes_unchanged_and_its_modes_back(self):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        before = termios.tcgetattr(slave)
        self.assertTrue(before[1] & termios.OPOST and before[1] & termios.ONLCR)
        received = bytearray()

        def read():
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    return
                received.extend(chunk)

        threading.Thread(target=read, daemon=True).start()
        with TmuxSession(env={"TAVOMIRE_PRINTER": os.ttyname(slave)}) as t:
            t.start_run( "123", 2)
            quit_from_entry(self, t)
        end = time.time() + 10
        while len(received) < len(label_run("123", count=2)) and time.time() < end:
            time.sleep(0.02)
        self.assertEqual(bytes(received), label_run("123", count=2))
        self.assertEqual(termios.tcgetattr(slave), before)

    def test_two_programs_printing_to_one_capture_file_at_once_print_one_run_after_the_other(self):
        capture = os.path.join(self.work, "shared.prn")
        holder = open(capture, "ab")
        fcntl.flock(holder, fcntl.LOCK_EX)          # a third run holds the printer while both start
        env = {"TAVOMIRE_PRINTER": capture}
        with TmuxSession(env=env) as one, TmuxSession(env=env) as two:
            for t, code in ((one, "1"), (two, "2")):
                t.start_run( code, 999)
            for t in (one, two):
                screen = t.wait_for_text(BUSY)
                self.assertIn("%s is printing another run; this run starts when it ends" % capture,
                              cause_below_box(screen))
            holder.close()
            for t in (one, two):
                quit_from_entry(self, t)
        with open(capture, "rb") as out:
            printed = out.read()
        runs = (label_run("1", count=999), label_run("2", count=999))
        self.assertIn(printed, (runs[0] + runs[1], runs[1] + runs[0]), "the runs are mixed")

    def test_a_file_size_limit_is_disk_full_and_the_file_keeps_whole_labels(self):
        script = wrapper(self.work, ["ulimit -f 100", "exec %s" % find_binary()])   # 100 blocks of 512 bytes
        with TmuxSession(binary=script) as t:
            t.start_run( "123", 999)
            f.wait_error_screen(t, "  DISK FULL!  ", 61)
            self.assertEqual(t.wait_exit(timeout=30), 1)
            self.assertEqual(t.not_restored(), [])
            self.assertIn("(LPT1.PRN: the file has reached the size limit of this session (ulimit -f))", t.stderr())
            with open(os.path.join(t.cwd, "LPT1.PRN"), "rb") as out:
                printed = out.read()
        label = label_run("123", count=1)[:-2]
        whole = len(printed) // len(label)
        self.assertGreater(whole, 0)
        self.assertEqual(printed, label * whole)

    def test_the_cause_of_a_missing_directory_and_of_permission_denied(self):
        missing = os.path.join(self.work, "no-such-directory", "labels.prn")
        with TmuxSession(env={"TAVOMIRE_PRINTER": missing}) as t:
            t.start_run( "123", 1)
            self.assertEqual(wait_cause(t, "does not exist"), missing + ": its directory does not exist")
            t.send_keys("r")
            wait_cause(t, "does not exist")
        self.assertFalse(os.path.exists(os.path.dirname(missing)))

        # A file and a folder the user may not write to: the user's own with
        # no write bit, or root's for nobody (root may write to anything).
        run_as = "exec setpriv --reuid=nobody --regid=nogroup --clear-groups" if os.geteuid() == 0 else "exec"
        script = wrapper(self.work, ["%s %s" % (run_as, find_binary())])
        read_only = os.path.join(self.work, "read-only.prn")
        with open(read_only, "w"):
            pass
        closed = os.path.join(self.work, "closed")
        os.mkdir(closed)
        for path, mode in ((read_only, 0o444), (closed, 0o555)):
            os.chmod(path, mode)
        self.addCleanup(os.chmod, closed, 0o755)
        for printer, cause in ((read_only, read_only + ": permission denied: the user may not write to it"),
                               (os.path.join(closed, "labels.prn"), os.path.join(closed, "labels.prn") +
                                ": permission denied: the user may not create a file in its directory")):
            with self.subTest(printer=printer):
                with TmuxSession(binary=script, env={"TAVOMIRE_PRINTER": printer}) as t:
                    t.start_run("123", 1)
                    self.assertEqual(wait_cause(t, "permission denied"), cause)
        self.assertEqual(os.path.getsize(read_only), 0)
        self.assertEqual(os.listdir(closed), [])

        if os.geteuid() != 0:
            self.skipTest("a device of group lp is made, and a user not in it taken, as root only")
        # A printer device of group lp, and a user who is not in it.
        device = os.path.join(self.work, "lp0")
        os.mknod(device, 0o660 | 0o020000, os.makedev(1, 3))
        os.chmod(device, 0o660)
        os.chown(device, 0, int(subprocess.check_output(["getent", "group", "lp"]).split(b":")[2]))
        script = wrapper(self.work, ["exec setpriv --reuid=nobody --regid=nogroup --clear-groups %s" % find_binary()])
        with TmuxSession(binary=script, env={"TAVOMIRE_PRINTER": device}) as t:
            t.start_run( "123", 1)
            self.assertEqual(wait_cause(t, "permission denied"),
                             device + ": permission denied: the user is not in group lp "
                             "(adduser nobody lp, then log in again)")

    def test_a_dangling_lpt1_prn_link_creates_nothing_and_says_so(self):
        with TmuxSession() as t:
            target = os.path.join(self.work, "elsewhere.prn")
            os.symlink(target, os.path.join(t.cwd, "LPT1.PRN"))
            t.start_run( "123", 1)
            self.assertEqual(wait_cause(t, "link"), "LPT1.PRN: a link to a missing file; no file is created "
                                                    "through a link (it points to %s)" % target)
            self.assertFalse(os.path.exists(target))

    def test_escape_stops_a_long_run_to_a_slow_printer_after_the_current_label(self):
        fifo = os.path.join(self.work, "printer")
        os.mkfifo(fifo)
        reader = SlowFifoReader(fifo)
        with TmuxSession(env={"TAVOMIRE_PRINTER": fifo}) as t:
            t.start_run( LONG_CODE, 999, size_key="5")
            screen = t.wait_until(lambda s: re.search(r"label (\d+) of 999", s.row_text(23)), "the progress line", 60)
            self.assertIn("[Escape] stops the run after this label", screen.row_text(23))
            t.send_keys("Escape")
            printing = int(re.search(r"label (\d+) of 999", screen.row_text(23)).group(1))
            screen = wait_run_over(t, 60)
            self.assertEqual(screen.text(23, 2, 78).strip(), "")
            printed = reader.finish()
            quit_from_entry(self, t)
        label_length = printed.find(b"\x1b3\x1c", 1)
        self.assertGreater(label_length, 0)
        label = printed[:label_length]
        labels = (len(printed) - 2) // label_length
        self.assertEqual(printed, label * labels + b"\x1b2", "whole labels, then the closing command")
        self.assertIn(labels, (printing, printing + 1), "label %d was printing at Escape" % printing)


if __name__ == "__main__":
    unittest.main()
