#!/usr/bin/env python3
"""Jobs watched to their final state, end to end. A private cupsd: a raw
job whose backend fails, and a driver's job whose filter fails, are faults
in their own words at once, and the full-screen program shows the printer
box rather than going on as if printed; a job cancelled at the server while it is sent counts nothing; a
queue whose name holds a % prints in every mode. CUPS's IPP Everywhere
reference printer, which keeps no count, has printed a job it completed. A
small IPP printer of the test's own refuses a document, or counts fewer
pages than it was sent. Each counts the labels the printer got against the
labels reported."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import label_printers as lp
import itertools

from ipp_printers import (KEYWORD, HoldingProxy, IppPrinter, ReferencePrinter, attribute, label_printer_attributes,
                          pwg_pages)
from printer_bytes import label_run
from test_print_tool import PRINT, run_print
from test_printer_cups import QUEUE, PrivateCups
from test_printer_sessions import wait_cause
from tmux_harness import TmuxSession, build_dir

MEDIA = "oe_4x1-label_4x1in"
PERCENT_QUEUE = "lab%41el"

# A backend that takes the job and fails with an ERROR line, as a printer that
# catches fire would have it said.
FIRE_BACKEND = """#!/bin/sh
[ $# -eq 0 ] && { echo 'direct fire "Unknown" "Fire"'; exit 0; }
cat > /dev/null
echo "ERROR: printer on fire" >&2
exit 1
"""

FAILING_FILTER = """#!/bin/sh
cat > /dev/null
echo "ERROR: the label stock is the wrong size" >&2
exit 1
"""


def sanitized_build():
    with open(os.path.join(build_dir(), "CMakeCache.txt")) as cache:
        return "TAVOMIRE_SANITIZE:BOOL=ON" in cache.read()


def reported(stderr):
    """The labels tavomire-print says it printed."""
    if "nothing printed" in stderr:
        return 0
    found = re.search(r"printed (\d+) of (\d+) labels", stderr)
    return int(found.group(1)) if found else None


class CupsJobs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cups = PrivateCups()
        backend = os.path.join(cls.cups.root, "bin/backend/fire")
        with open(backend, "w") as out:
            out.write(FIRE_BACKEND)
        os.chmod(backend, 0o755)
        cls.cups.admin("lpadmin", "-p", "fire", "-E", "-v", "fire:/", "-m", "raw")
        # The Zebra driver's last filter, rastertolabel, fails with an ERROR line.
        os.chmod(os.path.join(cls.cups.root, "tmp"), 0o1777)   # the filters run as lp
        filters = os.path.join(cls.cups.root, "bin", "filter")
        os.unlink(filters)
        os.mkdir(filters, 0o755)
        for name in os.listdir("/usr/lib/cups/filter"):
            os.symlink(os.path.join("/usr/lib/cups/filter", name), os.path.join(filters, name))
        os.unlink(os.path.join(filters, "rastertolabel"))
        with open(os.path.join(filters, "rastertolabel"), "w") as out:
            out.write(FAILING_FILTER)
        os.chmod(os.path.join(filters, "rastertolabel"), 0o755)
        cls.cups.admin("lpadmin", "-p", "badfilter", "-E", "-v", "capture:" + cls.cups.out,
                       "-m", "drv:///sample.drv/zebra.ppd")
        cls.cups.admin("lpadmin", "-p", PERCENT_QUEUE, "-E", "-v", "capture:" + cls.cups.out, "-m", "raw")

    @classmethod
    def tearDownClass(cls):
        cls.cups.stop()

    def print_to(self, queue, *args, mode="auto", timeout="10"):
        result = run_print("123", "-p", "cups:" + queue, "--timeout", timeout, *args,
                           env={"CUPS_SERVER": self.cups.socket, "TAVOMIRE_PRINTER_FORMAT": mode})
        return result.returncode, result.stderr.decode()

    def not_completed(self, queue):
        return subprocess.run(["lpstat", "-W", "not-completed", "-o", queue], env=self.cups.env,
                              capture_output=True, text=True).stdout

    def test_a_job_whose_backend_fails_is_a_fault_in_its_words_and_is_cancelled(self):
        status, stderr = self.print_to("fire", "-c", "2")
        self.assertEqual(status, 1, stderr)
        self.assertIn("cups:fire: the printer holds the job: printer on fire", stderr)
        self.assertEqual(reported(stderr), 0)
        self.assertEqual(self.not_completed("fire"), "", "the failed job was left to print later")

        with TmuxSession(env={"TAVOMIRE_PRINTER": "cups:fire", "CUPS_SERVER": self.cups.socket,
                              "TAVOMIRE_PRINTER_TIMEOUT": "10"}) as t:
            t.start_run("123", 1)
            self.assertIn("printer on fire", wait_cause(t, "printer on fire"))

    def test_a_driver_queue_whose_filter_fails_says_why_at_once(self):
        # A time-out longer than the test's own wait: a fault that waits it out fails the test.
        status, stderr = self.print_to("badfilter", "--media", MEDIA, "-c", "2", timeout="600")
        self.assertEqual(status, 1, stderr)
        self.assertIn("the label stock is the wrong size", stderr)
        self.assertNotIn("printed nothing for", stderr)
        self.assertEqual(reported(stderr), 0)
        self.assertEqual(self.not_completed("badfilter"), "")

    def test_a_queue_named_with_a_percent_sign_prints_in_every_mode(self):
        before = len(self.cups.jobs(0))
        for mode in ("escp", "auto"):
            with self.subTest(mode=mode):
                status, stderr = self.print_to(PERCENT_QUEUE, "-c", "2", mode=mode)
                self.assertEqual(status, 0, stderr)
        jobs = self.cups.jobs(before + 2)[before:]
        self.assertEqual([data for data, _ in jobs], [label_run("123", count=2)] * 2)

    def test_a_job_cancelled_at_the_server_while_it_is_sent_prints_nothing(self):
        before = len(self.cups.jobs(0))
        proxy = HoldingProxy(self.cups.socket, hold_after=20000)
        self.addCleanup(proxy.close)
        environment = {k: v for k, v in os.environ.items() if not k.startswith("TAVOMIRE_")}
        environment["CUPS_SERVER"] = "127.0.0.1:%d" % proxy.port
        process = subprocess.Popen([PRINT, "123", "-p", "cups:" + QUEUE, "-s", "5", "-c", "999", "--timeout", "20"],
                                   env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertTrue(proxy.holding.wait(30), "the job was never sent")
        listed = self.not_completed(QUEUE).split()
        self.assertTrue(listed, "no job at the server")
        cancelled = subprocess.run(["cancel", listed[0]], env=self.cups.env, capture_output=True, text=True)
        self.assertEqual(cancelled.returncode, 0, cancelled.stderr)
        proxy.release()
        _, stderr = process.communicate(timeout=60)
        stderr = stderr.decode()
        self.assertEqual(process.returncode, 1, stderr)
        self.assertIn("cancel", stderr)
        self.assertEqual(reported(stderr), 0)
        time.sleep(1)
        self.assertEqual(len(self.cups.jobs(0)), before, "the cancelled job printed")


class IppEverywhereReferencePrinter(unittest.TestCase):
    """ippeveprinter in a network namespace of the test's own, with a D-Bus
    of its own for its DNS-SD, keeping every document it gets; `true` is its
    print command, so a job completes as soon as it is in (without one it
    waits 5 to 15 seconds, as if printing). The pinning test, which ends the
    plain one, comes last by name."""

    @classmethod
    def setUpClass(cls):
        if not shutil.which("ippeveprinter"):
            raise unittest.SkipTest("ippeveprinter is not installed (scripts/bootstrap.sh --with-tests)")
        if not lp.enter_private_network():
            raise unittest.SkipTest("no network namespace of the test's own (needs root)")
        cls.root = tempfile.mkdtemp(prefix="tavomire-ippeve-")
        cls.port = lp.free_port()
        cls.uri = "ipp://localhost:%d/ipp/print" % cls.port
        cls.printer = cls.start("plain")

    @classmethod
    def start(cls, name, keychain=None):
        """ippeveprinter on the class's port, keeping its documents in
        ROOT/NAME/spool; with a keychain folder it serves TLS with a
        certificate it makes there for localhost."""
        return ReferencePrinter(os.path.join(cls.root, name), [
            "ATTR keyword media-supported %s" % MEDIA, "ATTR keyword media-ready %s" % MEDIA,
            "ATTR resolution pwg-raster-document-resolution-supported 203dpi",
            "ATTR keyword pwg-raster-document-type-supported black_1,sgray_8"], cls.port,
            keychain=os.path.join(cls.root, keychain) if keychain else None)

    @staticmethod
    def stop(printer):
        printer.stop()

    @classmethod
    def tearDownClass(cls):
        cls.printer.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def pages(self, name="plain"):
        """The pages of every document the printer NAME kept."""
        pages = 0
        spool = os.path.join(self.root, name, "spool")
        for name in os.listdir(spool):
            with open(os.path.join(spool, name), "rb") as document:
                pages += pwg_pages(document.read())
        return pages

    def test_a_job_it_completes_without_a_count_has_printed(self):
        result = run_print("123", "-p", self.uri, "--media", MEDIA, "-c", "2", "--timeout", "10")
        self.assertEqual(result.returncode, 0, result.stderr)
        end = time.time() + 10
        while self.pages() < 2 and time.time() < end:
            time.sleep(0.1)
        self.assertEqual(self.pages(), 2)

    def test_ipps_pins_the_first_certificate_and_refuses_a_changed_one_until_it_is_accepted(self):
        # The plain printer gives its port to two with certificates of their own.
        self.stop(type(self).printer)
        home = os.path.join(self.root, "home")
        os.makedirs(home)
        uri = self.uri.replace("ipp://", "ipps://")

        def print_once():
            result = run_print("123", "-p", uri, "--media", MEDIA, "--timeout", "10", env={"HOME": home})
            return result.returncode, result.stderr.decode()

        first = self.start("first", keychain="first-keys")
        try:
            for _ in range(2):   # the first use pins it; the same certificate again prints
                status, stderr = print_once()
                self.assertEqual(status, 0, stderr)
            self.assertTrue(os.path.exists(os.path.join(home, ".cups", "ssl", "localhost.crt")))
        finally:
            self.stop(first)
        self.assertEqual(self.pages("first"), 2)

        second = self.start("second", keychain="second-keys")
        try:
            status, stderr = print_once()
            self.assertEqual(status, 1, stderr)
            pin = os.path.join(home, ".cups", "ssl", "localhost.crt")
            self.assertIn("the printer's TLS certificate has changed since it was first used: it was \"localhost", stderr)
            self.assertIn("check it at the printer and remove %s to accept it; nothing printed" % pin, stderr)
            self.assertEqual(self.pages("second"), 0)
            os.unlink(pin)
            status, stderr = print_once()
            self.assertEqual(status, 0, stderr)
        finally:
            self.stop(second)
        self.assertEqual(self.pages("second"), 1)


class PrintersOfTheTestsOwn(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tavomire-ipp-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def printer(self, **answers):
        printer = IppPrinter(**answers)
        self.addCleanup(printer.stop)
        return printer

    def test_a_refused_document_and_a_short_count_are_faults_counted_as_the_printer_counts(self):
        cases = (
            # answers, labels sent, the cause, labels reported
            ({"refuse_document": 0x040A}, "the printer refused the document", 0),
            ({"printed": 1}, "the printer printed 1 of 3 pages", 1),
        )
        for answers, cause, printed in cases:
            with self.subTest(answers=answers):
                printer = self.printer(**answers)
                result = run_print("123", "-p", printer.uri, "--media", MEDIA, "-c", "3", "--timeout", "10")
                stderr = result.stderr.decode()
                self.assertEqual(result.returncode, 1, stderr)
                self.assertIn(cause, stderr)
                self.assertEqual(reported(stderr), printed, stderr)

    def test_hostile_answers_end_within_the_time_out_and_a_bounded_memory(self):
        first = b"\x04" + attribute(KEYWORD, "media-supported", MEDIA)
        more = attribute(KEYWORD, "", MEDIA)[3:]   # one more value: its tag, no name
        more = bytes([KEYWORD]) + b"\x00\x00" + more

        def trickle():
            yield first
            while True:
                time.sleep(0.01)
                yield more

        cases = (
            ("endless", lambda: itertools.chain([first], itertools.repeat(more * 2000)), "larger than 1 MiB"),
            ("a million media", first + more * 1000000 + b"\x03", "larger than 1 MiB"),
            ("a trickle without end", trickle, "gave no whole answer within 2 seconds"),
        )
        for name, body, words in cases:
            with self.subTest(name):
                printer = self.printer(attributes_body=body)
                # Its peak resident memory, by time(1): a child of the test
                # would count the test's own pages from before its exec.
                peak = os.path.join(self.work, "peak")
                result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak, PRINT, "123", "-p", printer.uri,
                                         "--media", MEDIA, "--timeout", "2"], capture_output=True, timeout=60)
                stderr = result.stderr.decode()
                self.assertEqual(result.returncode, 1, stderr)
                self.assertIn(words, stderr)
                self.assertIn("nothing printed", stderr)
                # (The address sanitizer's shadow and quarantine are memory of its own.)
                with open(peak) as f:
                    if not sanitized_build():
                        self.assertLess(int(f.read().split()[-1]), 64 * 1024, "resident KiB")
                self.assertEqual(printer.pages(), [], "a job was sent")

    def test_resolutions_no_printer_has_are_refused_in_words_naming_the_claim(self):
        for dpi in (100000, 0, -300):
            with self.subTest(dpi=dpi):
                printer = self.printer(attributes=label_printer_attributes(resolution=dpi))
                result = run_print("123", "-p", printer.uri, "--media", MEDIA, "--timeout", "10")
                stderr = result.stderr.decode()
                self.assertEqual(result.returncode, 1, stderr)
                self.assertIn("the printer says it prints at %d dpi" % dpi, stderr)
                self.assertIn("nothing printed", stderr)
                self.assertEqual(printer.pages(), [], "a job was sent")

    def test_ctrl_c_stops_an_answer_that_keeps_coming(self):
        def trickle():
            yield b"\x04" + attribute(KEYWORD, "media-supported", MEDIA)
            while True:
                time.sleep(0.01)
                yield bytes([KEYWORD]) + b"\x00\x00" + attribute(KEYWORD, "", MEDIA)[3:]

        printer = self.printer(attributes_body=trickle)
        environment = {k: v for k, v in os.environ.items() if not k.startswith("TAVOMIRE_")}
        process = subprocess.Popen([PRINT, "123", "-p", printer.uri, "--media", MEDIA, "--timeout", "0"],
                                   env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        while not printer.operations:
            time.sleep(0.05)
        process.send_signal(signal.SIGINT)
        _, stderr = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 1, stderr)
        self.assertIn("the wait for the printer was stopped; nothing printed", stderr.decode())


if __name__ == "__main__":
    unittest.main()
