#!/usr/bin/env python3
"""A label counts as printed only when the printer has taken all of it, on
every destination, end to end with tavomire-print against test printers that
record exactly what they took (taking_printers): a network printer that
resets the connection, stops reading past the time-out, never closes the
connection or never reads, with a small receive buffer, a large one and one
its kernel tunes itself (a connection a label), a FIFO reader that dies mid-label, a
serial line that hangs up, a CUPS server behind a connection that is reset,
one that is ended mid-run, one that never answers (also while the
full-screen program shows the run), and a stopped queue. For
each: the count reported, and that what the first attempt left with the
printer and what --start-at sends hold every label whole, once, in order."""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from printer_bytes import SPACING_SIXTH, FifoPrinter, bar_coded_label, framed
from taking_printers import (PtyPrinter, ReadingListener, ResettingProxy, SilentListener, SilentServer,
                             SlowListener)
from test_print_tool import PRINT, run_print
from test_printer_cups import QUEUE, PrivateCups
from test_printer import press_until, wait_run_over
from test_printer_sessions import Listener, SlowFifoReader, cause_below_box, quit_from_entry, wait_cause
from tmux_harness import BOX_TEXT, TmuxSession

CODE, SIZE = "123", 5


def pieces(count, size=SIZE):
    """The labels of a run of CODE in order, the closing bytes with the last."""
    label = bar_coded_label("  ", framed(CODE), CODE, size)
    return [label] * (count - 1) + [label + SPACING_SIXTH]


def reported(stderr):
    """The labels tavomire-print says it printed, and where it says to resume."""
    text = stderr.decode()
    if "nothing printed" in text:
        return 0, None
    found = re.search(r"printed (\d+) of (\d+) labels; --start-at (\d+) resumes", text)
    assert found, text
    return int(found.group(1)), int(found.group(3))


class TakenCase(unittest.TestCase):
    def assert_whole_once(self, labels, taken, printed, resumed=b"", cause=None):
        """`taken`: what the failed attempt left with the printer; `printed`:
        the count it reported; `resumed`: what the attempt from printed + 1
        sent; `cause`: the cause given, which says whether a label may be cut."""
        whole = b"".join(labels[:printed])
        self.assertTrue(taken.startswith(whole), "a label counted as printed is not whole with the printer")
        rest = taken[len(whole):]
        if cause is not None:
            part = "part of label %d may have printed" % (printed + 1)
            self.assertEqual(part in cause, rest != b"", cause)
        if printed < len(labels):
            self.assertLess(len(rest), len(labels[printed]), "a label the printer took whole is not counted")
            self.assertTrue(labels[printed].startswith(rest))
        else:
            self.assertEqual(rest, b"")
        self.assertEqual(resumed, b"".join(labels[printed:]))

    def assert_none_lost_at_most_one_twice(self, labels, received, printed, resumed):
        """A network printer keeps what it read: every label it read whole
        and that was not counted prints again with --start-at, and one
        counted that it did not read whole is lost."""
        stream = b"".join(labels)
        self.assertTrue(stream.startswith(received), "the printer read bytes that were not sent")
        whole, end = 0, 0
        while whole < len(labels) and end + len(labels[whole]) <= len(received):
            end += len(labels[whole])
            whole += 1
        self.assertLessEqual(printed, whole, "a label counted as printed was not read whole: it is lost")
        self.assertLessEqual(whole - printed, 1, "more than one label the printer read prints twice")
        self.assertEqual(resumed, b"".join(labels[printed:]))

    def resume(self, printed, count, size=SIZE):
        """Prints the rest from printed + 1 to a listener that takes everything
        (on one connection, or one a label)."""
        if printed == count:
            return b""
        printer = Listener()
        self.addCleanup(printer.close)
        result = run_print(CODE, "-s", str(size), "-c", str(count), "--start-at", str(printed + 1),
                           "-p", "socket://127.0.0.1:%d" % printer.port)
        self.assertEqual(result.returncode, 0, result.stderr)
        return printer.wait_runs([b"".join(pieces(count, size)[printed:])])[0]


class Taken(TakenCase):
    def test_a_network_printer_that_resets_stalls_or_never_reads(self):
        count = 60
        # A small buffer tells what the printer read by its window; a large
        # one, and one the kernel tunes itself (a print server's raw-port
        # daemon), widen their window as data comes and tell nothing by it:
        # each label is confirmed by the printer closing its connection. So
        # are labels short against a small buffer, which Linux reopens only
        # once it is half empty.
        for buffer, timeout, bar_size in ((2048, "1", SIZE), (1 << 20, "2", SIZE), (None, "2", SIZE),
                                          (4096, "1", 1)):
            labels = pieces(count, bar_size)
            size = len(labels[0])
            for reset_at in (100, size * 5, size * 30 + 700):  # in label 1, on a label's end, deep in the run
                with self.subTest(buffer=buffer, reset_at=reset_at):
                    printer = ReadingListener(buffer, reset_at=reset_at)
                    self.addCleanup(printer.close)
                    result = run_print(CODE, "-s", str(bar_size), "-c", str(count), "--timeout", timeout,
                                       "-p", "socket://127.0.0.1:%d" % printer.port)
                    received = printer.wait()
                    self.assertEqual(result.returncode, 1, result.stderr)
                    # A reset is the printer check's fault, in words, never a time-out.
                    self.assertIn("the printer reset the connection", result.stderr.decode())
                    printed, resume_at = reported(result.stderr)
                    self.assertIn(resume_at, (None, printed + 1))
                    self.assert_none_lost_at_most_one_twice(labels, received, printed,
                                                           self.resume(printed, count, bar_size))
            # A printer that stops reading past the time-out and then reads on
            # gets what was on its way: nothing more than one label. Where its
            # buffer took the label whole, the wait is for its close.
            with self.subTest(buffer=buffer, stall_at=size * 10 + 300):
                printer = ReadingListener(buffer, stall_at=size * 10 + 300, stall=float(timeout) + 1.5)
                self.addCleanup(printer.close)
                result = run_print(CODE, "-s", str(bar_size), "-c", str(count), "--timeout", timeout,
                                   "-p", "socket://127.0.0.1:%d" % printer.port)
                received = printer.wait()
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertRegex(result.stderr.decode(),
                                 "the printer took (no byte|every byte but has not closed the connection) for %s "
                                 "second" % timeout)
                printed, _ = reported(result.stderr)
                self.assert_none_lost_at_most_one_twice(labels, received, printed,
                                                           self.resume(printed, count, bar_size))
            # A printer that reads everything and never closes the connection
            # cannot tell that it read the last label: a time-out in those
            # words, that label not counted.
            with self.subTest(buffer=buffer, closes=False):
                printer = ReadingListener(buffer, closes=False)
                self.addCleanup(printer.close)
                result = run_print(CODE, "-s", str(bar_size), "-c", str(count), "--timeout", timeout,
                                   "-p", "socket://127.0.0.1:%d" % printer.port)
                received = printer.wait()
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("the printer took every byte but has not closed the connection for %s second" % timeout,
                              result.stderr.decode())
                printed, resume_at = reported(result.stderr)
                self.assertIn("part of label %d may have printed" % (printed + 1), result.stderr.decode())
                self.assertIn(resume_at, (None, printed + 1))
                self.assert_none_lost_at_most_one_twice(labels, received, printed,
                                                           self.resume(printed, count, bar_size))

        silent = SilentListener()
        result = run_print(CODE, "-s", str(SIZE), "-c", str(count), "--timeout", "1",
                           "-p", "socket://127.0.0.1:%d" % silent.port)
        silent.taken()
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr.decode(),
                         "the printer took (no byte|every byte but has not closed the connection) for 1 second")
        self.assertIn("part of label 1 may have printed; nothing printed", result.stderr.decode())

    def test_a_network_printer_that_reads_slowly_gets_everything_within_the_time_out(self):
        # About a second of reading, a time-out of one second without progress.
        printer = SlowListener()
        result = run_print(CODE, "-s", str(SIZE), "-c", "50", "--timeout", "1",
                           "-p", "socket://127.0.0.1:%d" % printer.port)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(printer.wait(), b"".join(pieces(50)))

    def test_a_fifo_reader_that_dies_mid_label(self):
        count = 12
        labels = pieces(count)
        with tempfile.TemporaryDirectory() as work:
            fifo = os.path.join(work, "printer")
            for cut in (len(labels[0]) * 10 + 900, sum(map(len, labels)) - 100):   # label 11, and the last
                os.mkfifo(fifo)
                printer = FifoPrinter(fifo, limit=cut)
                result = run_print(CODE, "-s", str(SIZE), "-c", str(count), "-p", fifo)
                taken = printer.finish()
                os.unlink(fifo)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("the program reading the FIFO has stopped", result.stderr.decode())
                printed, _ = reported(result.stderr)
                self.assertEqual(printed, cut // len(labels[0]))
                self.assert_whole_once(labels, taken, printed, self.resume(printed, count), result.stderr.decode())

    def test_a_serial_line_that_hangs_up(self):
        count = 50
        labels = pieces(count)
        printer = PtyPrinter(limit=len(labels[0]) * 6 + 200)
        result = run_print(CODE, "-s", str(SIZE), "-c", str(count), "-p", printer.path)
        taken = printer.wait()
        self.assertEqual(result.returncode, 1)
        self.assertIn("the serial line was hung up", result.stderr.decode())
        printed, _ = reported(result.stderr)
        self.assert_whole_once(labels, taken, printed, self.resume(printed, count), result.stderr.decode())


class FullScreen(TakenCase):
    def test_a_server_that_gives_no_answer_shows_the_run_from_its_first_moment(self):
        # The run waits while the printer is being asked what it takes: the
        # progress line shows meanwhile, and Escape gives the wait up.
        silent = SilentServer()
        self.addCleanup(silent.close)
        env = {"TAVOMIRE_PRINTER": "ipp://127.0.0.1:%d/ipp/print" % silent.port, "TAVOMIRE_PRINTER_TIMEOUT": "60"}
        with TmuxSession(env=env) as t:
            t.start_run(CODE, 3)
            t.wait_for_text("label 1 of 3  --  [Escape] stops the run after this label")
            self.assertTrue(silent.held, "the line showed before the printer was asked")
            t.send_keys("Escape")
            cause = wait_cause(t, "the wait for the printer was stopped")
            self.assertIn("127.0.0.1:%d" % silent.port, cause)
            press_until(t, "a", "Create Labels")
            self.assertEqual(t.quit(), 0)

    def test_a_reset_is_the_printer_check_and_retry_prints_the_rest_once(self):
        count = 60
        labels = pieces(count)
        # A small buffer, and one the kernel tunes itself (a connection a label).
        for buffer in (2048, None):
            with self.subTest(buffer=buffer):
                printer = ReadingListener(buffer, reset_at=len(labels[0]) * 5 + 700)
                self.addCleanup(printer.close)
                env = {"TAVOMIRE_PRINTER": "socket://127.0.0.1:%d" % printer.port, "TAVOMIRE_PRINTER_TIMEOUT": "20"}
                with TmuxSession(env=env) as t:
                    t.start_run(CODE, count, size_key=str(SIZE))
                    wait_cause(t, "the printer reset the connection")
                    time.sleep(0.3)                       # both rows of the cause drawn
                    cause = cause_below_box(t.capture())
                    taken = printer.wait()
                    t.send_keys("r")
                    t.wait_for_text_gone(BOX_TEXT, timeout=30)
                    wait_run_over(t)
                    quit_from_entry(self, t)
                # Every connection of the run Retry made, in order.
                resumed = b"".join(printer.wait_later(1))
                printed = count - (len(resumed) - len(SPACING_SIXTH)) // len(labels[0])
                self.assertLess(printed, count)
                self.assertIn("part of label %d may have printed" % (printed + 1), cause)  # the one Retry resumes at
                self.assert_none_lost_at_most_one_twice(labels, taken, printed, resumed)

    def test_ctrl_c_mid_run_finishes_the_label_and_the_closing_command(self):
        label = pieces(1)[0][:-len(SPACING_SIXTH)]
        with tempfile.TemporaryDirectory() as work:
            fifo = os.path.join(work, "printer")
            os.mkfifo(fifo)
            reader = SlowFifoReader(fifo)
            env = {"TAVOMIRE_PRINTER": fifo, "TAVOMIRE_PRINTER_TIMEOUT": "20"}
            with TmuxSession(env=env, capture_stderr=True) as t:
                t.start_run(CODE, 999, size_key=str(SIZE))
                end = time.time() + 30
                while len(reader.data) < 3 * len(label) + 700 and time.time() < end:
                    time.sleep(0.01)
                t.send_keys("C-c")
                status = t.wait_exit(timeout=30)
                self.assertEqual(t.not_restored(), [])
                report = t.stderr()
            data = reader.finish()
        self.assertNotEqual(status, 0)
        printed = (len(data) - len(SPACING_SIXTH)) // len(label)
        self.assertGreaterEqual(printed, 4)
        self.assertEqual(data, label * printed + SPACING_SIXTH, "whole labels and the closing command")
        self.assertIn("printed %d of 999 labels of %s" % (printed, CODE), report)


class TakenByCups(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cups = PrivateCups()

    @classmethod
    def tearDownClass(cls):
        cls.cups.stop()

    def print_to(self, server, *args, timeout=120):
        return run_print(CODE, "-s", str(SIZE), "-p", "cups:" + QUEUE, *args, env={"CUPS_SERVER": server})

    def test_a_job_whose_connection_is_reset_is_cancelled_and_counts_as_not_printed(self):
        jobs_before = len(self.cups.jobs(0))
        proxy = ResettingProxy(self.cups.socket, reset_after=20000)
        self.addCleanup(proxy.close)
        server = "127.0.0.1:%d" % proxy.port
        result = self.print_to(server, "-c", "100")
        self.assertEqual(result.returncode, 1, result.stderr)
        # The reset shows while the document is sent or, where the bytes were
        # already on their way, when its answer is read.
        self.assertRegex(result.stderr.decode(), r"the connection to the CUPS server %s broke"
                         r"( before it answered the job)?;" % re.escape(server))
        self.assertEqual(reported(result.stderr), (0, None))
        result = self.print_to(server, "-c", "100")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout.decode(), r"^request id is %s-\d+ \(1 file\(s\)\)\n$" % QUEUE)
        # The broken job was cancelled: only the whole one printed. The queue
        # prints its jobs in turn, so the broken one, had it been kept, would
        # have printed before the whole one or would still wait.
        self.cups.jobs(jobs_before + 1)
        end = time.monotonic() + 30
        while True:
            listed = subprocess.run(["lpstat", "-W", "not-completed", "-o", QUEUE], env=self.cups.env,
                                    capture_output=True, text=True)
            if listed.stdout == "" or time.monotonic() > end:
                break
            time.sleep(0.05)
        self.assertEqual(listed.stdout, "")
        jobs = self.cups.jobs(jobs_before + 1)[jobs_before:]
        self.assertEqual([data for data, _ in jobs], [b"".join(pieces(100))])

    def test_a_server_that_never_answers_is_bounded_and_ctrl_c_stops_the_wait(self):
        silent = SilentServer()
        self.addCleanup(silent.close)
        server = "127.0.0.1:%d" % silent.port
        started = time.monotonic()
        result = self.print_to(server, "--timeout", "1")
        self.assertLess(time.monotonic() - started, 15)
        self.assertEqual(result.returncode, 1)
        self.assertIn("gave no answer for 1 second", result.stderr.decode())
        self.assertIn(server, result.stderr.decode())

        environment = {k: v for k, v in os.environ.items() if not k.startswith("TAVOMIRE_")}
        environment["CUPS_SERVER"] = server
        held = len(silent.held)
        process = subprocess.Popen([PRINT, CODE, "-p", "cups:" + QUEUE, "--timeout", "0"], env=environment,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # Stopped once it waits on the server that took its connection.
        end = time.monotonic() + 30
        while len(silent.held) == held and process.poll() is None and time.monotonic() < end:
            time.sleep(0.01)
        self.assertGreater(len(silent.held), held, "no connection reached the server")
        process.send_signal(signal.SIGINT)
        _, stderr = process.communicate(timeout=15)
        self.assertEqual(process.returncode, 1)
        self.assertIn("the wait for the printer was stopped; nothing printed", stderr.decode())

    def test_a_missing_queue_and_a_stopped_one_are_said_in_words(self):
        result = run_print(CODE, "-p", "cups:nosuch", env={"CUPS_SERVER": self.cups.socket})
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "tavomire-print: cups:nosuch: the CUPS server at %s has no queue nosuch "
                         "(lpstat -p lists its queues); nothing printed\n" % self.cups.socket)
        self.cups.admin("cupsdisable", QUEUE)
        try:
            result = self.print_to(self.cups.socket, "-c", "2")
        finally:
            self.cups.admin("cupsenable", QUEUE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("the job waits on a stopped queue", result.stderr.decode())


# The program is started by this, in a network and a mount namespace of its
# own: loopback up, the test's resolv.conf over /etc/resolv.conf, a UDP socket
# bound to 127.0.0.2:53 that the program holds open and nobody reads.
SILENT_NAME_SERVER = """
import os, socket, subprocess, sys
subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
subprocess.run(["mount", "--bind", sys.argv[1], "/etc/resolv.conf"], check=True)
server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
server.bind(("127.0.0.2", 53))
server.set_inheritable(True)
os.execv(sys.argv[2], sys.argv[2:])
"""


def private_namespaces():
    """The unshare command that gives a process a network and a mount namespace
    of its own in which it may set up its loopback and mount; None when this
    machine lets neither root's nor a user's namespaces be made."""
    if not (shutil.which("unshare") and shutil.which("ip")):
        return None
    tries = [["unshare", "--net", "--mount"]] if os.geteuid() == 0 else []
    tries.append(["unshare", "--user", "--map-root-user", "--net", "--mount"])
    for command in tries:
        probe = subprocess.run(command + ["sh", "-c", "ip link set lo up && mount --bind /etc/hostname /etc/hostname"],
                               stdin=subprocess.DEVNULL, capture_output=True)
        if probe.returncode == 0:
            return command
    return None


NAMESPACES = private_namespaces()


def udp_queued(pid, port):
    """The bytes waiting in the UDP socket bound to 127.0.0.2:port in the
    network namespace of pid; None before it is bound."""
    try:
        with open("/proc/%d/net/udp" % pid) as table:
            for line in table.readlines()[1:]:
                fields = line.split()
                if fields[1] == "0200007F:%04X" % port:
                    return int(fields[4].split(":")[1], 16)
    except FileNotFoundError:
        pass
    return None


@unittest.skipUnless(NAMESPACES, "unshare cannot make a network and a mount namespace here (as root or as a user)")
class NameLookup(unittest.TestCase):
    """A name server that never answers (a UDP socket on 127.0.0.2 that reads
    nothing), made the program's own in a network and a mount namespace of
    its own, so that its address and port are nobody else's."""

    def setUp(self):
        work = tempfile.mkdtemp(prefix="tavomire-resolv-")
        self.addCleanup(shutil.rmtree, work, True)
        self.resolv = os.path.join(work, "resolv.conf")
        with open(self.resolv, "w") as out:
            out.write("nameserver 127.0.0.2\noptions timeout:30 attempts:1\n")

    def start(self, *args, env=None):
        environment = {k: v for k, v in os.environ.items() if not k.startswith("TAVOMIRE_")}
        environment.update(env or {})
        return subprocess.Popen(NAMESPACES + [sys.executable, "-c", SILENT_NAME_SERVER, self.resolv, PRINT, CODE,
                                              *args], env=environment,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def test_a_lookup_is_bounded_by_the_time_out_and_stopped_by_ctrl_c(self):
        for args, env in ((("-p", "socket://printer.example:9100"), None),
                          (("-p", "cups:" + QUEUE), {"CUPS_SERVER": "printer.example:631"})):
            with self.subTest(args=args):
                started = time.monotonic()
                _, stderr = self.start("--timeout", "1", *args, env=env).communicate(timeout=30)
                self.assertLess(time.monotonic() - started, 10)
                self.assertIn("the name server gave no answer for 1 second; nothing printed", stderr.decode())
        process = self.start("--timeout", "0", "-p", "socket://printer.example:9100")
        # Stopped once the question waits at the name server.
        end = time.monotonic() + 30
        while not udp_queued(process.pid, 53) and process.poll() is None and time.monotonic() < end:
            time.sleep(0.01)
        self.assertTrue(udp_queued(process.pid, 53), "no question reached the name server")
        process.send_signal(signal.SIGINT)
        _, stderr = process.communicate(timeout=15)
        self.assertEqual(process.returncode, 1)
        self.assertIn("the wait for the printer was stopped; nothing printed", stderr.decode())


class CupsEndedMidRun(unittest.TestCase):
    def test_a_job_the_server_discarded_counts_as_not_printed(self):
        cups = PrivateCups()
        self.addCleanup(cups.stop)
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "many.csv")
            with open(path, "w") as out:
                out.write("".join("%s,,999,5\n" % CODE for _ in range(20)))
            environment = {k: v for k, v in os.environ.items() if not k.startswith("TAVOMIRE_")}
            environment["CUPS_SERVER"] = cups.socket
            process = subprocess.Popen([PRINT, "--from", path, "-p", "cups:" + QUEUE], env=environment,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            # Ended once the job's document is on its way.
            spool = os.path.join(cups.root, "spool")
            end = time.time() + 30
            while time.time() < end and not any(os.path.getsize(os.path.join(spool, name)) > 1 << 20
                                                for name in os.listdir(spool)):
                time.sleep(0.005)
            cups.daemon.terminate()
            cups.daemon.wait(20)
            _, stderr = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 1, stderr)
        self.assertEqual(reported(stderr), (0, None))


if __name__ == "__main__":
    unittest.main()
