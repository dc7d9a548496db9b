#!/usr/bin/env python3
"""Printing to a CUPS queue, end to end: a private cupsd of the test's own
(its own ServerRoot in a temporary directory, reached through CUPS_SERVER)
with a raw queue whose device is a small capture backend. Every run is one
job of exactly the run's bytes; a queue that rejects jobs leads to the
printer box naming the queue, and Retry after cupsaccept prints; a server
that does not answer says so. The client library is loaded by the first run
to a queue: a session printing elsewhere never maps it, and one where it
does not load gets the printer box with the cause."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from printer_bytes import label_run
from test_printer import press_until, wait_run_over
from test_printer_sessions import print_again, quit_from_entry, wait_cause
from tmux_harness import TITLE, TmuxSession

QUEUE = "labels"
LIBRARY = "libcups.so.2"


def cups_files_mapped(t):
    """The files of the CUPS client library the running program has mapped."""
    with open("/proc/%d/maps" % t.pid()) as maps:
        return sorted({line.split()[-1] for line in maps if "libcups" in line})

# With no arguments it lists its device; with a job it writes the job's bytes
# (standard input, or the file in $6) to job-ID and its title to job-ID.title
# in the directory of its device URI. CUPS runs it as user lp.
CAPTURE_BACKEND = """#!/bin/sh
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "Capture"'; exit 0; }
dir=${DEVICE_URI#capture:}
printf '%s' "$3" > "$dir/job-$1.title"
if [ -n "$6" ]; then cat "$6" > "$dir/job-$1.tmp"; else cat > "$dir/job-$1.tmp"; fi
mv "$dir/job-$1.tmp" "$dir/job-$1"
"""


class PrivateCups:
    """cupsd in the foreground with every file of its own under one directory."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tavomire-cups-")
        os.chmod(self.root, 0o755)
        for name in ("spool", "cache", "state", "tmp", "log", "bin", "bin/backend", "out"):
            os.makedirs(os.path.join(self.root, name), exist_ok=True)
        os.chmod(os.path.join(self.root, "out"), 0o777)          # the backend runs as lp
        self.socket = os.path.join(self.root, "cups.sock")
        self.out = os.path.join(self.root, "out")
        self._write("cupsd.conf", "\n".join([
            "Listen " + self.socket, "LogLevel warn",
            "<Location />", "  Order allow,deny", "  Allow all", "</Location>",
            "<Policy default>", "  <Limit All>", "    Order deny,allow", "  </Limit>", "</Policy>", ""]))
        self._write("cups-files.conf", "\n".join([
            "ServerRoot " + self.root, "RequestRoot %s/spool" % self.root, "CacheDir %s/cache" % self.root,
            "StateDir %s/state" % self.root, "TempDir %s/tmp" % self.root,
            "ErrorLog %s/log/error_log" % self.root, "AccessLog %s/log/access_log" % self.root,
            "PageLog %s/log/page_log" % self.root, "ServerBin %s/bin" % self.root, "DataDir /usr/share/cups", ""]))
        # The stock filters and helpers, and the stock backends beside our own.
        for name in os.listdir("/usr/lib/cups"):
            if name != "backend":
                os.symlink(os.path.join("/usr/lib/cups", name), os.path.join(self.root, "bin", name))
        for name in os.listdir("/usr/lib/cups/backend"):
            os.symlink(os.path.join("/usr/lib/cups/backend", name), os.path.join(self.root, "bin/backend", name))
        backend = os.path.join(self.root, "bin/backend/capture")
        with open(backend, "w") as out:
            out.write(CAPTURE_BACKEND)
        os.chmod(backend, 0o755)
        self.env = dict(os.environ, CUPS_SERVER=self.socket)
        # Its output goes to its own log; a daemon left behind by a failed
        # set-up must not hold the test's output open.
        self.daemon = subprocess.Popen(["cupsd", "-f", "-c", os.path.join(self.root, "cupsd.conf"),
                                        "-s", os.path.join(self.root, "cups-files.conf")],
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        try:
            end = time.time() + 20
            while subprocess.run(["lpstat", "-r"], env=self.env, capture_output=True).returncode != 0:
                if time.time() > end or self.daemon.poll() is not None:
                    raise RuntimeError("cupsd did not start; its log:\n" + self.log())
                time.sleep(0.1)
            # "Raw queues are deprecated" on standard error: harmless.
            self.admin("lpadmin", "-p", QUEUE, "-E", "-v", "capture:" + self.out, "-m", "raw")
        except BaseException:
            self.stop()
            raise

    def _write(self, name, text):
        with open(os.path.join(self.root, name), "w") as out:
            out.write(text)

    def admin(self, *command):
        """Runs a CUPS command against this server. A scheduler that has just
        started, or is busy with another client, may refuse a request for a
        moment, so a refused command is tried again for a few seconds."""
        end = time.time() + 10
        while True:
            done = subprocess.run(command, env=self.env, capture_output=True, text=True)
            if done.returncode == 0:
                return
            if time.time() > end:
                raise RuntimeError("%s failed: %s\nthe server's log:\n%s"
                                   % (" ".join(command), done.stderr.strip(), self.log()))
            time.sleep(0.2)

    def log(self):
        try:
            with open(os.path.join(self.root, "log", "error_log")) as log:
                return log.read()
        except FileNotFoundError:
            return "(none)"

    def jobs(self, count, timeout=30):
        """The bytes and titles of the first `count` finished jobs, by job number."""
        end = time.time() + timeout
        while time.time() < end:
            done = sorted((n for n in os.listdir(self.out) if n.startswith("job-") and n[4:].isdigit()),
                          key=lambda n: int(n[4:]))
            if len(done) >= count:
                jobs = []
                for name in done:
                    with open(os.path.join(self.out, name), "rb") as data, \
                            open(os.path.join(self.out, name + ".title")) as title:
                        jobs.append((data.read(), title.read()))
                return jobs
            time.sleep(0.05)
        raise AssertionError("fewer than %d jobs printed; the log:\n%s" % (count, self.log()))

    def stop(self):
        self.daemon.terminate()
        self.daemon.wait(20)
        shutil.rmtree(self.root, ignore_errors=True)


class CupsQueue(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cups = PrivateCups()

    @classmethod
    def tearDownClass(cls):
        cls.cups.stop()

    def session(self, server=None):
        return TmuxSession(env={"TAVOMIRE_PRINTER": "cups:" + QUEUE, "CUPS_SERVER": server or self.cups.socket})

    def test_every_run_is_one_job_of_exactly_its_bytes_and_rejected_jobs_are_retried(self):
        with self.session() as t:
            t.start_run( "123", 2)
            print_again(t, "123", 3)
            wait_run_over(t)
            self.assertTrue(cups_files_mapped(t))
            quit_from_entry(self, t)
        self.assertEqual(self.cups.jobs(2), [(label_run("123", count=2), "tavomire 123"),
                                             (label_run("123", count=3), "tavomire 123")])

        self.cups.admin("cupsreject", QUEUE)
        with self.session() as t:
            t.start_run( "123", 1)
            cause = wait_cause(t, QUEUE)
            self.assertTrue(cause.startswith("cups:labels: "), cause)
            self.assertIn("not accepting jobs", cause)
            self.cups.admin("cupsaccept", QUEUE)
            t.send_keys("r")
            quit_from_entry(self, t)
        self.assertEqual(self.cups.jobs(3)[2], (label_run("123", count=1), "tavomire 123"))

    def test_a_server_that_does_not_answer_says_so(self):
        gone = os.path.join(self.cups.root, "no-server.sock")
        with self.session(server=gone) as t:
            t.start_run( "123", 1)
            self.assertEqual(wait_cause(t, "does not answer"),
                             "cups:labels: the CUPS server at %s does not answer" % gone)


class CupsLibraryLoading(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tavomire-cups-library-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def test_a_session_printing_to_a_file_never_maps_the_library(self):
        with TmuxSession(env={"TAVOMIRE_PRINTER": os.path.join(self.work, "labels.prn")}) as t:
            t.start_run("123", 1)
            wait_run_over(t)
            self.assertEqual(cups_files_mapped(t), [])
            quit_from_entry(self, t)

    def test_a_library_that_does_not_load_gives_the_printer_box_with_the_cause(self):
        with open(os.path.join(self.work, LIBRARY), "w") as bogus:
            bogus.write("not a shared library\n")
        env = {"TAVOMIRE_PRINTER": "cups:" + QUEUE, "LD_LIBRARY_PATH": self.work,
               "CUPS_SERVER": os.path.join(self.work, "no-server.sock")}
        with TmuxSession(env=env) as t:
            t.start_run("123", 1)
            self.assertEqual(wait_cause(t, LIBRARY),
                             "cups:labels: the CUPS client library libcups.so.2 is not installed or does not "
                             "load (apt-get install libcups2)")
            press_until(t, "a", TITLE)   # Abort: the program starts afresh
            t.reach_main_menu()
            self.assertEqual(t.quit(), 0)
            self.assertEqual(t.not_restored(), [])


if __name__ == "__main__":
    unittest.main()
