#!/usr/bin/env python3
"""tavomire-print from its command line: one run and a list print the label
program's bytes (the independent builder of printer_bytes, and the full-screen
program itself in tmux); a bad line, value or option is refused with nothing
printed; a printer that cannot be opened or fails half-way is one line with
the cause and how far it got, and --start-at resumes there; --dry-run prints
nothing; a whole list is one run to a network printer, one CUPS job
and one lock; progress only on a terminal; Ctrl+C stops after the label."""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from printer_bytes import SPACING_SIXTH, bar_coded_label, framed, label_run, read_printed, text_only_run
from test_printer import wait_run_over
from test_printer_cups import QUEUE, PrivateCups
from test_printer_sessions import Listener, SlowFifoReader, closed_port
from tmux_harness import TmuxSession, build_dir

PRINT = os.path.abspath(os.path.join(build_dir(), "tools", "print", "tavomire-print"))

# Three runs: a header, quoting, an empty text line and empty fields that
# take the options' values (count 2, size 1), lower-case letters.
LIST = 'code,text,count,size\n123,"SOAP, 1.95",3,2\nab-7,,,\n"X 1",\xbd PRICE,1,5\n'
LIST_RUNS = (("123", "SOAP, 1.95", 3, 2), ("AB-7", "", 2, 1), ("X 1", "\xbd PRICE", 1, 5))


def list_bytes(runs=LIST_RUNS):
    return b"".join(label_run(code, text, count, size) for code, text, count, size in runs)


def labels_of(runs=LIST_RUNS):
    """Each label of the runs in order, with the closing bytes of its run
    after its last: the pieces a whole invocation is made of."""
    pieces = []
    for code, text, count, size in runs:
        for n in range(count):
            pieces.append(bar_coded_label(text or "  ", framed(code), code, size)
                          + (SPACING_SIXTH if n == count - 1 else b""))
    return pieces


def run_print(*args, stdin=None, cwd=None, env=None):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("TAVOMIRE_")}
    environment.update(env or {})
    return subprocess.run([PRINT, *args], input=stdin, capture_output=True, cwd=cwd, env=environment, timeout=120)


class PrintTool(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tavomire-print-")
        os.chmod(self.work, 0o755)
        self.addCleanup(shutil.rmtree, self.work, True)
        self.list = self.path("day.csv")
        with open(self.list, "w", encoding="utf-8") as f:
            f.write(LIST)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def printed(self, name="LPT1.PRN"):
        return read_printed(self.path(name))

    def test_one_run_and_a_list_print_the_label_programs_bytes(self):
        result = run_print("--count", "2", "--size", "3", "123", "1.95", cwd=self.work)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        self.assertEqual(self.printed(), label_run("123", "1.95", count=2, size=3))   # LPT1.PRN by default

        result = run_print("--from", self.list, "-c", "2", "--output", self.path("list.prn"))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(self.printed("list.prn"), list_bytes())

        result = run_print("--no-bar-codes", "--from", "-", "--printer", self.path("plain.prn"),
                           stdin=b"a#b{,Soap\n7\n")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(self.printed("plain.prn"), text_only_run("A#B{", "Soap") + text_only_run("7"))

    def test_the_full_screen_program_prints_the_same_runs(self):
        for name, size_key, options, text, env in (
                ("size 3", "3", ["--size", "3"], "1.95", {}),
                ("no bar codes", "p", ["--no-bar-codes"], "", {}),
                ("code128 in 9-pin graphics", "3", ["--size", "3"], "1.95", {"TAVOMIRE_SYMBOLOGY": "code128"})):
            with self.subTest(name), TmuxSession(env=env) as t:
                t.start_run("AB-7", 2, text, size_key)
                wait_run_over(t)
                screens = read_printed(os.path.join(t.cwd, "LPT1.PRN"))
                t.back_to_main_menu()
                self.assertEqual(t.quit(), 0)
                result = run_print(*options, "-c", "2", "-o", self.path(name), "ab-7", text, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.printed(name), screens)
                if env:  # not the Code 39 label
                    self.assertNotEqual(screens, label_run("AB-7", text, count=2, size=3))

    def test_bad_lines_values_and_options_are_refused_with_nothing_printed(self):
        with open(self.list, "a", encoding="utf-8") as f:
            f.write("A#1,X\nB,TOO MANY,0\n")
        printer = Listener()
        self.addCleanup(printer.close)
        network = "socket://127.0.0.1:%d" % printer.port
        result = run_print("--from", self.list, "--printer", network)
        self.assertEqual(result.returncode, 2)
        shown = '"%s"' % self.list
        self.assertEqual(result.stderr.decode().splitlines(), [
            'tavomire-print: %s: line 5: the code "A#1" holds "#", which Code 39 cannot encode '
            "(--no-bar-codes prints labels without bar codes)" % shown,
            'tavomire-print: %s: line 6: the count "0" is not a number from 1 to 999' % shown,
            "tavomire-print: nothing printed"])
        self.assertEqual(printer.connections_made(), 0)

        for args, message in (
                (("A" * 51,), 'the code "%s..." is longer than 50 characters' % ("A" * 40)),
                (("123", "x" * 51), "is longer than 50 characters"),
                (("12{3",), 'the code "12{3" holds "{"'),
                (("123", "\x1b[2J"), "the text holds U+001B, a control character"),
                (("--count", "0", "123"), '--count takes a number from 1 to 999, not "0"'),
                (("--count", "1000", "123"), '--count takes a number from 1 to 999, not "1000"'),
                (("--size", "6", "123"), '--size takes a bar code size from 1 to 5, not "6"'),
                (("--timeout", "soon", "123"), '--timeout takes a number of seconds from 0 to 86400'),
                (("--printer", "socket://", "123"), '--printer takes a device, FIFO or file path'),
                (("--start-at", "4", "123"), "--start-at 4 is past the last label, 1; nothing printed"),
                (("--frobnicate", "123"), 'unknown option "--frobnicate"'),
                (("-qx", "123"), 'unknown option "-x"'),            # named by its own letter
                (("-qc",), 'the option "-c" needs a value'),
                (("-n", "123"), 'unknown option "-n" (the dry run is --dry-run; copies are -c)'),
                (("--from", self.list, "--from", self.list), "--from is given twice"),
                (("--from", "/dev/zero"), "line 1: the line is longer than 1024 bytes"),   # no line end at all
                (("--count",), 'the option "--count" needs a value'),
                ((), "expected CODE [TEXT] or --from LIST.csv"),
                (("1", "2", "3"), 'expected CODE [TEXT], not also "3"'),
                (("--from", self.list, "123"), 'a list (--from) takes no CODE, not "123"'),
                (("--from", self.path("missing.csv")), "cannot read \"%s\": No such file or directory"
                 % self.path("missing.csv"))):
            with self.subTest(args=args):
                result = run_print(*args, cwd=self.work)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message.encode(), result.stderr)
                self.assertNotIn(b"\x1b", result.stderr)
                self.assertFalse(os.path.exists(self.path("LPT1.PRN")))
        # Rendered pages only to a printer that can be asked what pages it
        # takes, named as they were given; also a dry run.
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        for args, env, words in (
                (("--format", "raster", "-p", "socket://127.0.0.1:9"), {},
                 "--format raster does not suit --printer socket://127.0.0.1:9: rendered pages go only to "
                 "cups:QUEUE and ipp:// printers"),
                (("-p", fifo, "--dry-run"), {"TAVOMIRE_PRINTER_FORMAT": "raster"},
                 "TAVOMIRE_PRINTER_FORMAT=raster does not suit --printer %s:" % fifo),
                (("--format", "raster"), {"TAVOMIRE_PRINTER": "/dev/null"},
                 "--format raster does not suit TAVOMIRE_PRINTER=/dev/null:"),
                (("--format", "raster"), {}, "--format raster does not suit the printer LPT1.PRN")):
            with self.subTest(args=args, env=env):
                result = run_print("123", *args, cwd=self.work, env=env)
                self.assertEqual((result.returncode, result.stderr.count(b"\n")), (2, 1), result.stderr)
                self.assertIn(words.encode(), result.stderr)
                self.assertIn(b"; nothing printed\n", result.stderr)
                self.assertFalse(os.path.exists(self.path("LPT1.PRN")))
        # A dry run checks the fit against a named media where pages may be
        # rendered, and names the list line that does not fit.
        listing = self.path("too-wide.csv")
        with open(listing, "w") as f:
            f.write("code,text,count,size\n1,FITS,2,1\nABCDEFGHIJKLMNOP,TOO WIDE,1,5\n")
        for args, env, status, words in (
                (("--media", "oe_2x1-label_2x1in", "-p", "cups:labels"), {}, 2,
                 "line 3: the label of \"ABCDEFGHIJKLMNOP\" in Code 128 needs 2.28 x 0.66 in at its smallest"
                 " module (2 dots), more than the 2.00 x 1.00 in stock holds; the smallest common stock that takes"
                 " it is 3 x 1 in (oe_3x1-label_3x1in); nothing printed"),
                (("-p", "ipp://127.0.0.1:9/ipp/print"), {"TAVOMIRE_MEDIA": "oe_2x1-label_2x1in"}, 2, "line 3: "),
                (("--media", "oe_2x1-label_2x1in", "-p", "cups:labels", "--start-at", "3"), {}, 2, "line 3: "),
                # On a sheet, the fit is its die-cut label's (4 x 2 in).
                (("--sheet", "avery-5163", "-p", "cups:labels"), {}, 0, "dry run: 3 labels"),
                (("--sheet", "avery-5167", "-p", "cups:labels"), {}, 2, "than the 1.75 x 0.50 in stock holds"),
                (("--media", "oe_2x1-label_2x1in", "-p", "cups:labels", "--format", "escp"), {}, 0, "dry run: 3 labels"),
                (("--media", "oe_2x1-label_2x1in"), {}, 0, "dry run: 3 labels for LPT1.PRN")):
            with self.subTest(args=args, env=env):
                result = run_print("--dry-run", "--from", listing, *args, cwd=self.work, env=env)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(words.encode(), result.stdout + result.stderr)
        result = run_print("123", cwd=self.work, env={"TAVOMIRE_PRINTER": "socket://"})
        self.assertEqual((result.returncode, result.stderr.count(b"\n")), (2, 1))
        self.assertIn(b'TAVOMIRE_PRINTER="socket://" is not understood', result.stderr)

    def test_other_symbologies_print_in_9_pin_graphics_that_read_back_as_their_code(self):
        # Each symbology at every size to a capture file; the preview's check
        # reads each symbol back as its code, in its own symbology.
        preview = os.path.join(build_dir(), "tools", "preview", "tavomire-preview")
        for symbology, code, read in (("ean13", "4006381333931", "EAN-13"), ("upca", "036000291452", "UPC-A"),
                                      ("ean8", "96385074", "EAN-8"), ("code128", "ab@7_x", "CODE-128"),
                                      ("qr", "WIDGET-7 {1.95}", "QR-Code"),
                                      # rows of light modules between strips
                                      ("qr", "WIDGET-7", "QR-Code")):
            with self.subTest(symbology=symbology):
                capture = self.path(symbology + str(len(code)) + ".prn")
                listing = "".join('"%s",SOAP,1,%d\n' % (code, size) for size in range(1, 6))
                result = run_print("--symbology", symbology, "--from", "-", "-o", capture,
                                   stdin=listing.encode())
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                check = subprocess.run([preview, "--check", capture], capture_output=True, timeout=120)
                self.assertEqual((check.returncode, check.stderr), (0, b""), check.stdout)
                self.assertEqual(check.stdout.decode().splitlines(),
                                 ['bar code %d (page 1): %s "%s"' % (n, read, code.upper()) for n in range(1, 6)])
        # A code the symbology cannot hold is refused with its line and the
        # symbology's reason, and nothing is printed; TAVOMIRE_SYMBOLOGY as
        # --symbology.
        listing = b"4006381333931\n4006381333932\n"
        result = run_print("--from", "-", "-o", self.path("refused.prn"), stdin=listing,
                           env={"TAVOMIRE_SYMBOLOGY": "ean13"})
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, b'tavomire-print: standard input: line 2: "4006381333932" is not an EAN-13 code: '
                         b'its check digit is 2, the digits before it ask for 1 (--no-bar-codes prints labels '
                         b'without bar codes)\ntavomire-print: nothing printed\n')
        self.assertFalse(os.path.exists(self.path("refused.prn")))

    def test_a_printer_path_that_cannot_be_opened_is_one_line_with_the_cause(self):
        missing = self.path("no-such-directory", "labels.prn")
        result = run_print("--from", self.list, "--printer", missing)
        self.assertEqual(result.returncode, 1)
        # The cause in the printer check's words.
        self.assertEqual(result.stderr.decode(),
                         "tavomire-print: %s: its directory does not exist; nothing printed\n" % missing)
        self.assertFalse(os.path.exists(os.path.dirname(missing)))

    def test_a_failure_half_way_tells_how_far_it_got_and_start_at_resumes_there(self):
        # A file-size limit stops the capture file during label 4 of 6; the
        # file is cut back to the whole labels before it.
        pieces = labels_of()
        capture = self.path("labels.prn")
        limit_blocks = sum(len(p) for p in pieces[:3]) // 512 + 1      # blocks of 512 bytes
        self.assertLess(limit_blocks * 512, sum(len(p) for p in pieces[:4]))
        result = subprocess.run(["sh", "-c", 'ulimit -f %d; exec "$0" "$@"' % limit_blocks, PRINT,
                                 "--from", self.list, "-c", "2", "-o", capture], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        message = result.stderr.decode()
        self.assertRegex(message, r"^tavomire-print: .*labels\.prn: .*; printed 3 of 6 labels; "
                                  r"--start-at 4 resumes\n$")
        self.assertEqual(read_printed(capture), b"".join(pieces[:3]))

        result = run_print("--from", self.list, "-c", "2", "-o", capture, "--start-at", "4")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(read_printed(capture), list_bytes())

        # Label 5 is the second label of the second run.
        result = run_print("--from", self.list, "-c", "2", "-o", self.path("from5.prn"), "--start-at", "5")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.printed("from5.prn"), pieces[4] + pieces[5])

    def test_a_dry_run_checks_and_lists_but_prints_nothing(self):
        printer = Listener()
        self.addCleanup(printer.close)
        network = "socket://127.0.0.1:%d" % printer.port
        result = run_print("--dry-run", "--from", self.list, "-c", "2", "--printer", network, "--start-at", "2")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout.decode("utf-8").splitlines(), [
            'labels 2 to 3: code "123", text "SOAP, 1.95", bar code size 2 (line 2)',
            'labels 4 to 5: code "AB-7", text "", bar code size 1 (line 3)',
            'label 6: code "X 1", text "\xbd PRICE", bar code size 5 (line 4)',
            "tavomire-print: dry run: 5 labels of 6 for %s; nothing printed" % network])
        result = run_print("--dry-run", "123", cwd=self.work)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(printer.connections_made(), 0)
        self.assertFalse(os.path.exists(self.path("LPT1.PRN")))

    def test_standard_output_as_the_printer_and_quotes_in_the_listing(self):
        for option in ("-o", "-p"):
            with self.subTest(option=option):
                result = run_print("--from", self.list, "-c", "2", option, "-", cwd=self.work)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout, list_bytes())
        self.assertFalse(os.path.exists(self.path("-")))
        result = run_print("--dry-run", "--no-bar-codes", 'A"1\\', 'SAY "HI"')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().splitlines()[0],
                         'label 1: code "A\\"1\\\\", text "SAY \\"HI\\"", no bar code')

    def test_a_network_printer_gets_a_whole_list_as_one_run(self):
        printer = Listener()
        self.addCleanup(printer.close)
        result = run_print("--from", self.list, "-c", "2", "--printer", "socket://127.0.0.1:%d" % printer.port)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        # One connection, or one a label where its window tells nothing.
        self.assertEqual(printer.wait_runs([list_bytes()]), [list_bytes()])

        closed = closed_port()
        self.addCleanup(closed.close)
        port = closed.getsockname()[1]
        result = run_print("123", "--printer", "socket://127.0.0.1:%d" % port)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), "tavomire-print: socket://127.0.0.1:%d: connection refused: nothing "
                                                 "listens on port %d (is the printer on?); nothing printed\n"
                                                 % (port, port))

    def test_a_list_waits_for_another_run_and_is_never_mixed_with_it(self):
        capture = self.path("shared.prn")
        holder = open(capture, "ab")
        fcntl.flock(holder, fcntl.LOCK_EX)          # another run holds the printer while both start
        processes = []
        for n, args in enumerate((("--from", self.list, "-c", "2"), ("--size", "4", "W1"))):
            with open(self.path("stderr%d" % n), "wb") as err:
                processes.append(subprocess.Popen([PRINT, *args, "-o", capture], stderr=err))
        for n in range(2):
            end = time.time() + 30
            while b"is printing another run" not in read_printed(self.path("stderr%d" % n)) and time.time() < end:
                time.sleep(0.02)
            self.assertEqual(read_printed(self.path("stderr%d" % n)),
                             b"tavomire-print: %s is printing another run; this one starts when it ends "
                             b"(Ctrl+C gives up)\n" % capture.encode())
        holder.close()
        self.assertEqual([p.wait(60) for p in processes], [0, 0])
        runs = (list_bytes(), label_run("W1", size=4))
        self.assertIn(read_printed(capture), (runs[0] + runs[1], runs[1] + runs[0]), "the runs are mixed")

    def test_progress_only_on_a_terminal(self):
        def on_a_terminal(*args):
            controller, terminal = pty.openpty()
            process = subprocess.Popen([PRINT, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=terminal)
            os.close(terminal)
            out = b""
            while True:
                ready, _, _ = select.select([controller], [], [], 30)
                try:
                    chunk = os.read(controller, 4096) if ready else b""
                except OSError:
                    chunk = b""
                if not chunk:
                    break
                out += chunk
            os.close(controller)
            self.assertEqual(process.wait(30), 0)
            return out.decode()

        shown = on_a_terminal("--from", self.list, "-o", self.path("a.prn"))
        self.assertTrue(shown.startswith("\rtavomire-print: label 1 of 5: 123\x1b[K"), repr(shown))
        self.assertIn("\rtavomire-print: label 5 of 5: X 1\x1b[K", shown)
        self.assertTrue(shown.endswith("\r\x1b[Ktavomire-print: printed 5 labels to %s\r\n" % self.path("a.prn")),
                        repr(shown))
        self.assertEqual(on_a_terminal("--quiet", "--from", self.list, "-o", self.path("b.prn")), "")
        result = run_print("--from", self.list, "-o", self.path("c.prn"))
        self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_ctrl_c_stops_after_the_current_label_with_the_closing_bytes(self):
        fifo = self.path("printer")
        os.mkfifo(fifo)
        reader = SlowFifoReader(fifo)
        process = subprocess.Popen([PRINT, "--size", "5", "-c", "40", "WIDGET-7", "-o", fifo], stderr=subprocess.PIPE)
        end = time.time() + 30
        while not reader.data and time.time() < end:
            time.sleep(0.01)
        process.send_signal(signal.SIGINT)
        _, stderr = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 1)
        found = re.fullmatch(rb"tavomire-print: stopped by Ctrl\+C after label (\d+); printed \1 of 40 labels; "
                             rb"--start-at (\d+) resumes\n", stderr)
        self.assertIsNotNone(found, stderr)
        done = int(found.group(1))
        self.assertLess(done, 40)
        self.assertEqual(int(found.group(2)), done + 1)
        self.assertEqual(reader.finish(), label_run("WIDGET-7", count=done, size=5))

    def test_help_and_version(self):
        result = run_print("--help")
        self.assertEqual(result.returncode, 0)
        for word in (b"--from LIST.csv", b"--start-at N", b"--dry-run", b"--no-bar-codes", b"Exit status"):
            self.assertIn(word, result.stdout)
        self.assertEqual(run_print("--version").stdout, b"tavomire-print 1.0\n")


class PrintToolCups(unittest.TestCase):
    def test_a_list_is_one_job(self):
        cups = PrivateCups()
        self.addCleanup(cups.stop)
        with tempfile.TemporaryDirectory(prefix="tavomire-print-cups-") as work:
            path = os.path.join(work, "day.csv")
            with open(path, "w", encoding="utf-8") as f:
                f.write(LIST)
            result = run_print("--from", path, "-c", "2", "--printer", "cups:" + QUEUE,
                               env={"CUPS_SERVER": cups.socket})
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(cups.jobs(1), [(list_bytes(), "tavomire-print day.csv")])


if __name__ == "__main__":
    unittest.main()
