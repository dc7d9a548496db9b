#!/usr/bin/env python3
"""Label printers through IPP, end to end: LPrint started by the test (in a
network namespace of the test's own), with printers whose device is a
listener of the test. tavomire-print and the full-screen program send
rendered pages; what reaches the listener, ZPL, EPL2 or DYMO raster lines, is decoded into
bitmaps here, zbar reads the code from every label, the count matches the
run's, and the bars have one narrow and one wide width in whole dots
(ZPL at 203 and 300 dpi, EPL2, DYMO LabelWriter). A
label too wide for the media (also one run of a list), a media the printer
does not have and a printer that stops are refused before anything is
printed. A job the printer cancels is a fault with no label counted, and
one that makes no progress or is stopped with Ctrl+C is cancelled. A private cupsd
with a queue of CUPS's sample Zebra driver gets rendered pages too, and its
raw queue still gets the 9-pin bytes unchanged."""
import os
import signal
import subprocess
import tempfile
import time
import unittest

import label_printers as lp
from printer_bytes import label_run
from test_printer import press_until, wait_run_over
from test_printer_cups import QUEUE, PrivateCups
from test_printer_sessions import closed_port, quit_from_entry
from tmux_harness import TmuxSession, build_dir

PRINT = os.path.abspath(os.path.join(build_dir(), "tools", "print", "tavomire-print"))
BOX = "PRINTER DOES NOT RESPOND"
MEDIA = "oe_4x1-label_4x1in"

# An ipptool script that stops a printer, as an administrator does.
PAUSE_PRINTER = """{
  NAME "Pause-Printer"
  OPERATION Pause-Printer
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR name requesting-user-name $user
  STATUS successful-ok
}
"""

RESUME_PRINTER = PAUSE_PRINTER.replace("Pause-Printer", "Resume-Printer")

# Driver, language decoder, resolution.
PRINTERS = {
    "zpl203": ("zpl_4inch-203dpi-dt", lp.decode_zpl, 203),
    "zpl300": ("zpl_4inch-300dpi-dt", lp.decode_zpl, 300),
    "epl203": ("epl2_4inch-203dpi-dt", lp.decode_epl, 203),
    "dymo": ("dymo_lw-450", lp.decode_dymo, 300),
    "epl300": ("epl2_4inch-300dpi-tt", lp.decode_epl, 300),
}
# The media of each: a 4 x 1 inch label, a DYMO shipping label (its labels run
# lengthwise, 2.125 inches across the head).
MEDIA_OF = {"dymo": "oe_shipping-label_2.125x4in"}


def setUpModule():
    if not lp.have_lprint():
        raise unittest.SkipTest("lprint is not installed (scripts/bootstrap.sh --with-tests)")
    if not lp.enter_private_network():
        raise unittest.SkipTest("no network namespace of the test's own (needs root): LPrint would listen on every address")


class LabelPrinters(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lprint = lp.LPrint()
        cls.listeners = {name: cls.lprint.add(name, driver) for name, (driver, _, _) in PRINTERS.items()}
        cls.work = tempfile.mkdtemp(prefix="tavomire-labels-")

    @classmethod
    def tearDownClass(cls):
        cls.lprint.stop()

    def print_tool(self, printer, *args, env=None):
        return subprocess.run([PRINT, "--printer", self.lprint.uri(printer), *args], capture_output=True, text=True,
                              timeout=120, env=dict(os.environ, **(env or {})))

    def labels_of_next_job(self, printer, jobs_before):
        jobs = self.listeners[printer].wait_jobs(jobs_before + 1)
        self.assertEqual(len(jobs), jobs_before + 1, "no job reached the %s printer" % printer)
        return PRINTERS[printer][1](jobs[-1])

    def assert_labels(self, labels, code, count, dpi):
        printed = sum(copies for _, copies in labels)
        self.assertEqual(printed, count, "the printer got %d labels for a run of %d" % (printed, count))
        for rows, _ in labels:
            self.assertEqual(lp.zbar_read(rows, self.work), [code])
            widths = sorted(set(lp.bar_widths(rows)))
            self.assertEqual(len(widths), 2, "bar and space widths %s, not one narrow and one wide" % widths)
            self.assertGreaterEqual(widths[1], 2 * widths[0])
            # Size 1: a narrow element is one 1/120-inch column, in whole dots.
            self.assertIn(widths[0], (dpi // 120, -(-dpi // 120)), "narrow elements at %d dpi" % dpi)

    def test_every_driver_prints_the_runs_count_of_labels_that_scan(self):
        for printer, (_, _, dpi) in PRINTERS.items():
            if printer == "epl300":
                continue  # the same language as epl203: its labels are the symbology table's
            with self.subTest(printer=printer):
                before = len(self.listeners[printer].jobs)
                r = self.print_tool(printer, "--media", MEDIA_OF.get(printer, MEDIA), "--count", "3", "AB-12", "$1.95")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assert_labels(self.labels_of_next_job(printer, before), "AB-12", 3, dpi)

    def test_a_list_is_one_job_and_the_media_comes_from_the_setting(self):
        listing = os.path.join(self.work, "list.csv")
        with open(listing, "w") as f:
            f.write("code,text,count,size\n1,ONE,2,1\n22,TWO,1,3\n")
        before = len(self.listeners["zpl203"].jobs)
        r = self.print_tool("zpl203", "--from", listing, env={"TAVOMIRE_MEDIA": MEDIA})
        self.assertEqual(r.returncode, 0, r.stderr)
        labels = self.labels_of_next_job("zpl203", before)
        self.assertEqual([lp.zbar_read(rows, self.work) for rows, _ in labels], [["1"], ["1"], ["22"]])
        self.assertEqual([copies for _, copies in labels], [1, 1, 1])

    def test_ipps_reaches_the_printer_over_tls(self):
        # The certificate is pinned on first use under HOME: one of the test's own.
        home = tempfile.mkdtemp(prefix="tavomire-home-")
        before = len(self.listeners["zpl203"].jobs)
        r = subprocess.run([PRINT, "--printer", self.lprint.uri("zpl203").replace("ipp://", "ipps://"), "--media",
                            MEDIA, "S-1"], capture_output=True, text=True, timeout=120, env=dict(os.environ, HOME=home))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assert_labels(self.labels_of_next_job("zpl203", before), "S-1", 1, 203)

    def test_refusals_send_nothing(self):
        cases = [
            # A code far too wide for a 2-inch label: exit 2, in the layout's words.
            (["--media", "oe_2x1-label_2x1in", "--size", "5", "ABCDEFGHIJKLMNOP"], 2,
             "more than the 2.00 x 1.00 in stock holds; the smallest common stock that takes it is 3 x 1 in "
             "(oe_3x1-label_3x1in); nothing printed"),
            # A media the printer does not have.
            (["--media", "oe_9x3-label_9x3in", "123"], 2, "the printer has no media oe_9x3-label_9x3in"),
            # A bad media name never reaches the printer.
            (["--media", "four-by-one", "123"], 2, "--media"),
            (["--format", "png", "123"], 2, "--format"),
        ]
        before = len(self.listeners["zpl203"].jobs)
        for args, status, words in cases:
            with self.subTest(args=args):
                r = self.print_tool("zpl203", *args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(words, r.stderr)
        self.assertEqual(len(self.listeners["zpl203"].wait_jobs(before + 1, timeout=2)), before,
                         "a refused run reached the printer")
        # Rendered pages need a printer that takes jobs: a capture file gets nothing.
        capture = os.path.join(self.work, "raster.prn")
        r = subprocess.run([PRINT, "--format", "raster", "--printer", capture, "123"], capture_output=True, text=True,
                           timeout=30)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("--format raster does not suit --printer %s: rendered pages go only to cups:QUEUE and "
                      "ipp:// printers" % capture, r.stderr)
        self.assertFalse(os.path.exists(capture))

    def test_a_list_with_one_label_too_wide_sends_nothing(self):
        listing = os.path.join(self.work, "too-wide.csv")
        with open(listing, "w") as f:
            f.write("code,text,count,size\n1,FITS,2,1\nABCDEFGHIJKLMNOP,TOO WIDE,1,5\n")
        before = len(self.listeners["zpl203"].jobs)
        jobs = self.lprint.command("jobs", "-d", "zpl203").stdout
        r = self.print_tool("zpl203", "--media", "oe_2x1-label_2x1in", "--from", listing)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn('the label of "ABCDEFGHIJKLMNOP" in Code 128 needs', r.stderr)
        self.assertIn("more than the 2.00 x 1.00 in stock holds", r.stderr)
        self.assertIn("nothing printed", r.stderr)
        self.assertEqual(self.lprint.command("jobs", "-d", "zpl203").stdout, jobs, "the printer got a job")
        self.assertEqual(len(self.listeners["zpl203"].wait_jobs(before + 1, timeout=2)), before)

    def refusing_port(self):
        """A port of the loopback held for the test that refuses connections."""
        closed = closed_port()
        self.addCleanup(closed.close)
        return closed.getsockname()[1]

    def unreachable_printer(self, name, timeout=20):
        """A printer whose device never answers: LPrint holds its job processing."""
        subprocess.run(["lprint", "add", "-d", name, "-v", "socket://127.0.0.1:%d" % self.refusing_port(), "-m",
                        "zpl_4inch-203dpi-dt"], env=self.lprint.env, check=True, capture_output=True, timeout=30)
        return subprocess.Popen([PRINT, "--printer", self.lprint.uri(name), "--media", MEDIA, "--timeout",
                                 str(timeout), "-c", "3", "W-1"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def job_states(self, name, wanted):
        """The states `lprint jobs` lists, once the first is `wanted` (or after 15 seconds)."""
        end = time.time() + 15
        while True:
            states = [line.split()[1] for line in self.lprint.command("jobs", "-d", name).stdout.splitlines()]
            if (states and states[0] == wanted) or time.time() > end:
                return states
            time.sleep(0.2)

    def test_a_job_the_printer_cancels_is_a_fault_with_nothing_counted(self):
        process = self.unreachable_printer("cancels")
        self.assertEqual(self.job_states("cancels", "processing"), ["processing"])
        self.lprint.command("cancel", "-d", "cancels", "-j", "1")
        _, stderr = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 1, stderr)
        self.assertIn("the printer cancelled the job", stderr)
        self.assertIn("0 of 3 pages printed; nothing printed", stderr)

    def test_no_progress_and_ctrl_c_give_the_job_up_and_cancel_it(self):
        # The time-out is short enough to be waited out; the job may be given
        # up before its state is looked at, so the time-out case looks only
        # at how it ended.
        for name, stop in (("times-out", None), ("ctrl-c", signal.SIGINT)):
            with self.subTest(stop=name):
                process = self.unreachable_printer(name, timeout=20 if stop else 2)
                if stop:
                    self.assertEqual(self.job_states(name, "processing"), ["processing"])
                    process.send_signal(stop)
                _, stderr = process.communicate(timeout=60)
                self.assertEqual(process.returncode, 1, stderr)
                self.assertIn("the wait for the printer was stopped" if stop else "the printer printed nothing for 2 "
                              "seconds", stderr)
                self.assertIn("nothing printed", stderr)
                self.assertEqual(self.job_states(name, "canceled"), ["canceled"])

    def test_escape_in_the_full_screen_program_cancels_the_job(self):
        name = "escape"
        subprocess.run(["lprint", "add", "-d", name, "-v", "socket://127.0.0.1:%d" % self.refusing_port(), "-m",
                        "zpl_4inch-203dpi-dt"], env=self.lprint.env, check=True, capture_output=True, timeout=30)
        env = {"TAVOMIRE_PRINTER": self.lprint.uri(name), "TAVOMIRE_MEDIA": MEDIA, "TAVOMIRE_PRINTER_TIMEOUT": "60"}
        with TmuxSession(env=env) as t:
            t.start_run("E-5", 3)
            self.assertEqual(self.job_states(name, "processing"), ["processing"])
            t.send_keys("Escape")
            screen = t.wait_for_text(BOX, timeout=30)
            cause = " ".join(" ".join(screen.row_text(row).strip("║ ").split()) for row in (19, 20))
            self.assertIn("the wait for the printer was stopped", cause, str(screen))
            press_until(t, "a", "Create Labels")
            t.quit()
        self.assertEqual(self.job_states(name, "canceled"), ["canceled"])

    def test_a_printer_that_is_stopped_is_refused_with_its_reason(self):
        name = "stopped"
        listener = self.lprint.add(name, "zpl_2inch-203dpi-dt")
        pause = os.path.join(self.work, "pause-printer.test")
        with open(pause, "w") as f:
            f.write(PAUSE_PRINTER)
        r = subprocess.run(["ipptool", "-q", self.lprint.uri(name), pause], capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, "LPrint did not pause the printer: " + r.stdout + r.stderr)
        result = self.print_tool(name, "--media", "oe_2x1-label_2x1in", "123")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("the printer is paused;", result.stderr)
        self.assertEqual(listener.wait_jobs(1, timeout=2), [], "a stopped printer got a job")

    def printer_operation(self, name, script):
        path = os.path.join(self.work, "operation.test")
        with open(path, "w") as f:
            f.write(script)
        r = subprocess.run(["ipptool", "-q", self.lprint.uri(name), path], capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_a_paused_printer_is_the_printer_check_and_retry_prints_once_it_is_resumed(self):
        name = "paused"
        listener = self.lprint.add(name, "zpl_2inch-203dpi-dt")
        self.printer_operation(name, PAUSE_PRINTER)
        env = {"TAVOMIRE_PRINTER": self.lprint.uri(name), "TAVOMIRE_MEDIA": "oe_2x1-label_2x1in",
               "TAVOMIRE_PRINTER_TIMEOUT": "10"}
        with TmuxSession(env=env) as t:
            t.start_run("P-2", 1)
            screen = t.wait_for_text(BOX, timeout=30)
            cause = " ".join(" ".join(screen.row_text(row).strip("║ ").split()) for row in (19, 20))
            self.assertEqual(cause.strip(), self.lprint.uri(name) + ": the printer is paused", str(screen))
            self.assertEqual(listener.wait_jobs(1, timeout=1), [], "a paused printer got a job")
            self.printer_operation(name, RESUME_PRINTER)
            t.send_keys("r")
            quit_from_entry(self, t)
        labels = lp.decode_zpl(listener.wait_jobs(1)[0])
        self.assertEqual([lp.zbar_read(rows, self.work) for rows, _ in labels], [["P-2"]])

    def test_the_full_screen_program_prints_to_the_label_printer(self):
        before = len(self.listeners["zpl203"].jobs)
        env = {"TAVOMIRE_PRINTER": self.lprint.uri("zpl203"), "TAVOMIRE_MEDIA": MEDIA}
        with TmuxSession(env=env) as t:
            t.start_run("T-42", 2)
            wait_run_over(t, timeout=90)
            t.back_to_main_menu()
            t.quit()
        self.assert_labels(self.labels_of_next_job("zpl203", before), "T-42", 2, 203)

    def test_the_full_screen_program_shows_a_label_that_does_not_fit_in_the_printer_check(self):
        env = {"TAVOMIRE_PRINTER": self.lprint.uri("zpl203"), "TAVOMIRE_MEDIA": "oe_1.5x1-label_1.5x1in"}
        before = len(self.listeners["zpl203"].jobs)
        with TmuxSession(env=env) as t:
            t.start_run("ABCDEFGHIJKL", 1)
            screen = t.wait_for_text(BOX, timeout=60)
            cause = " ".join(" ".join(screen.row_text(row).strip("║ ").split()) for row in (19, 20, 21, 22))
            self.assertIn('the label of "ABCDEFGHIJKL" in Code 128 needs', cause, str(screen))
            self.assertIn("more than the 1.50 x 1.00 in stock holds; the smallest common stock that takes it is "
                          "2 x 1 in (oe_2x1-label_2x1in)", cause, str(screen))
            press_until(t, "a", "Create Labels")
            t.quit()
        self.assertEqual(len(self.listeners["zpl203"].wait_jobs(before + 1, timeout=2)), before)

    def test_labels_are_laid_out_for_the_stock_in_their_symbology(self):
        # Each decoded from what reached the device and read by zbar as the
        # symbology the layout chose: a GTIN as EAN-13, a code Code 39 holds
        # on the stock as Code 39, a long in-store code as Code 128.
        # --symbology or TAVOMIRE_SYMBOLOGY, where given, overrides the choice.
        cases = [
            ("zpl203", "oe_2x1-label_2x1in", "4006381333931", "1.95", "EAN-13:4006381333931", [], {}),
            ("zpl300", "oe_2x1-label_2x1in", "A-17", "LAMP", "CODE-39:A-17", [], {}),
            ("epl300", "oe_2x1-label_2x1in", "20012345678901234", "", "CODE-128:20012345678901234", [], {}),
            ("zpl203", "oe_2x1-label_2x1in", "4006381333931", "", "CODE-128:4006381333931",
             ["--symbology", "code128"], {}),
            ("zpl300", "oe_2x1-label_2x1in", "A-17", "", "QR-Code:A-17", [], {"TAVOMIRE_SYMBOLOGY": "qr"}),
        ]
        for printer, media, code, text, symbol, options, env in cases:
            with self.subTest(printer=printer, code=code, options=options, env=env):
                before = len(self.listeners[printer].jobs)
                args = options + ["--media", media, "--count", "2", code] + ([text] if text else [])
                r = self.print_tool(printer, *args, env=env)
                self.assertEqual(r.returncode, 0, r.stderr)
                labels = self.labels_of_next_job(printer, before)
                self.assertEqual(sum(copies for _, copies in labels), 2)
                for rows, _ in labels:
                    self.assertEqual(lp.zbar_symbols(rows, self.work), [symbol])

    def test_the_full_screen_program_prints_the_symbology_it_is_set_to_with_the_layouts_note(self):
        before = len(self.listeners["epl300"].jobs)
        env = {"TAVOMIRE_PRINTER": self.lprint.uri("epl300"), "TAVOMIRE_MEDIA": "oe_2x1-label_2x1in",
               "TAVOMIRE_SYMBOLOGY": "code128"}
        with TmuxSession(env=env) as t:
            t.start_run("IS-0042", 1, size_key="5")
            screen = wait_run_over(t, timeout=90)
            note = " ".join(" ".join(screen.row_text(row).strip("║ ").split()) for row in (19, 20, 21))
            self.assertTrue(note.startswith("Size 5 does not fit"), str(screen))
            t.back_to_main_menu()
            t.quit()
        labels = self.labels_of_next_job("epl300", before)
        self.assertEqual([lp.zbar_symbols(rows, self.work) for rows, _ in labels], [["CODE-128:IS-0042"]])


class CupsDriverQueues(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cups = PrivateCups()
        os.chmod(os.path.join(cls.cups.root, "tmp"), 0o1777)   # the filters run as lp
        cls.cups.admin("lpadmin", "-p", "zebra", "-E", "-v", "capture:" + cls.cups.out,
                       "-m", "drv:///sample.drv/zebra.ppd")
        cls.work = tempfile.mkdtemp(prefix="tavomire-labels-")

    @classmethod
    def tearDownClass(cls):
        cls.cups.stop()

    def print_tool(self, *args):
        return subprocess.run([PRINT, *args], capture_output=True, text=True, timeout=120, env=self.cups.env)

    def test_a_queue_with_a_driver_gets_pages_and_a_raw_queue_the_9_pin_bytes(self):
        r = self.print_tool("--printer", "cups:zebra", "--media", MEDIA, "--count", "3", "Q-7")
        self.assertEqual(r.returncode, 0, r.stderr)
        labels = lp.decode_zpl(self.cups.jobs(1)[0][0])
        self.assertEqual(sum(copies for _, copies in labels), 3)
        for rows, _ in labels:
            self.assertEqual(lp.zbar_read(rows, self.work), ["Q-7"])
            self.assertEqual(len(set(lp.bar_widths(rows))), 2)
        r = self.print_tool("--printer", "cups:" + QUEUE, "--count", "2", "Q-7")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.cups.jobs(2)[1][0], label_run("Q-7", count=2))


if __name__ == "__main__":
    unittest.main()
