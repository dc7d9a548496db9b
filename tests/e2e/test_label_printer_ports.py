#!/usr/bin/env python3
"""ZPL and EPL2 label printers on a raw port or a serial line, end to end,
against the test ZPL printer (zpl_printer.py, on TCP or on a pty):
tavomire-print in --format zpl and epl2 sends one label a code, decoded here
into bitmaps in which zbar reads each code; a printer out of paper after
label 3 of 10 stops the run with the printer's words and "--start-at 4", and
the run so resumed leaves exactly the ten labels printed, none twice; one
that holds its labels unprinted is a time-out; a printer that does not
answer ~HS gets the labels as a raw printer does; a serial line that drops
just after a query names no label cut; in auto a serial line or a file,
whose drivers refuse the device-ID request, gets ESC/P; a label the stock
cannot take, or a missing or sheet media, sends nothing. A ZPL printer that
says its stock (~HI, ^HH, ~HS) gets, with no media set, labels of its print
width and label length at its resolution; one that does not say it is
refused in words naming TAVOMIRE_MEDIA; so is an EPL2 printer, by its
answer to UQ (q and Q). In the full-screen
program (tmux) a printer with its head open, then paused, is the printer
check in those words, and Retry once it is ready prints the run; while a
printer holds back its answer, Escape gives the run up and Ctrl+C ends the
program with the terminal restored."""
import os
import re
import socket
import subprocess
import tempfile
import threading
import unittest

import label_languages as ll
import printer_bytes
import zpl_printer
from test_printer import press_until, wait_run_over
from test_printer_sessions import wait_cause
from tmux_harness import BOX_TEXT, TmuxSession, build_dir

PRINT = os.path.abspath(os.path.join(build_dir(), "tools", "print", "tavomire-print"))
MEDIA = "oe_2x1-label_2x1in"
CODES = ["A%d" % n for n in range(1, 11)]


class SilentPrinter:
    """A raw port that takes every byte and never answers."""

    def __init__(self):
        self.received = bytearray()
        self._server = socket.socket()
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(4)
        self.uri = "socket://127.0.0.1:%d" % self._server.getsockname()[1]
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while True:
            try:
                conn, _ = self._server.accept()
            except OSError:
                return
            with conn:
                while True:
                    try:
                        piece = conn.recv(65536)
                    except OSError:   # a run given up resets its connection
                        break
                    if not piece:
                        break
                    self.received += piece

    def stop(self):
        self._server.close()


class LabelPrinterPorts(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="tavomire-label-ports-")
        self.addCleanup(work.cleanup)
        self.work = work.name
        self.list = os.path.join(self.work, "labels.csv")
        with open(self.list, "w") as f:
            f.write("".join("%s,,1,1\n" % code for code in CODES))

    def printer(self, kind=zpl_printer.ZplPrinter, **options):
        printer = kind(**options)
        self.addCleanup(printer.stop)
        return printer

    def print_labels(self, uri, language, *more):
        return subprocess.run([PRINT, "--format", language, "--media", MEDIA, "-p", uri, "--timeout", "10",
                               "--from", self.list] + list(more),
                              capture_output=True, text=True, timeout=120, cwd=self.work)

    def codes_of(self, labels):
        """The data zbar reads in each decoded label, one symbol a label."""
        read = []
        for rows, copies in labels:
            self.assertEqual(copies, 1)
            symbols = ll.zbar_symbols(rows, self.work)
            self.assertEqual(len(symbols), 1, symbols)
            read.append(symbols[0].split(":", 1)[1])
        return read

    def test_zpl_and_epl2_labels_read_as_their_codes(self):
        for language, decode in (("zpl", ll.decode_zpl), ("epl2", ll.decode_epl)):
            with self.subTest(language=language):
                printer = self.printer()
                done = self.print_labels(printer.uri, language)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(self.codes_of(decode(bytes(printer.received))), CODES)
                if language == "zpl":
                    self.assertEqual(printer.printed, len(CODES), "the run ended before the printer printed all")
                    # It counts its labels itself: one connection, though its
                    # window (a buffer its kernel tunes) tells nothing.
                    self.assertEqual(len(printer.connections), 1)
                else:
                    self.assertNotIn(b"~HS", printer.received, "an EPL2 printer is asked in ZPL")

    def test_paper_out_after_label_3_of_10_then_start_at_prints_each_once(self):
        for kind in (zpl_printer.ZplPrinter, zpl_printer.PtyZplPrinter):   # its network port, a serial line
            with self.subTest(printer=kind.__name__):
                printer = self.printer(kind, paper_out_after=3)
                stopped = self.print_labels(printer.uri, "zpl")
                self.assertEqual(stopped.returncode, 1, stopped.stderr)
                lines = stopped.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, stopped.stderr)
                self.assertIn("out of paper", lines[0])
                self.assertIn("printed 3 of 10 labels; --start-at 4 resumes", lines[0])
                self.assertTrue(printer.wait_cancels(1), "the formats in the printer's buffer were not cancelled")
                self.assertEqual(printer.in_buffer(), 0, "a label left in the printer's buffer would print twice")
                printer.paper_out_after = None   # labels loaded
                printer.set_state(zpl_printer.READY)
                resumed = self.print_labels(printer.uri, "zpl", "--start-at", "4")
                self.assertEqual(resumed.returncode, 0, resumed.stderr)
                formats = printer.printed_formats()
                self.assertEqual(self.codes_of(ll.decode_zpl(b"".join(formats))), CODES)

    def test_a_serial_line_that_hangs_up_after_a_status_query_cuts_no_label(self):
        # The query after label 3 is the run's fourth: the line drops instead
        # of answering it, with labels 1 to 3 sent whole and the query after them.
        printer = self.printer(zpl_printer.PtyZplPrinter, drop_at=4)
        done = self.print_labels(printer.uri, "zpl")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("the serial line was hung up", done.stderr)
        self.assertIn("printed 3 of 10 labels; --start-at 4 resumes", done.stderr)
        self.assertNotIn("may have printed", done.stderr)

    def test_a_reset_after_label_5_of_10_then_start_at_prints_each_once(self):
        # Its window tells nothing (a buffer its kernel tunes): what it
        # reported printed counts, and nothing more is skipped.
        printer = self.printer(reset_after=5)
        stopped = self.print_labels(printer.uri, "zpl")
        self.assertEqual(stopped.returncode, 1, stopped.stderr)
        found = re.search(r"printed (\d+) of 10 labels; --start-at (\d+) resumes", stopped.stderr)
        self.assertTrue(found, stopped.stderr)
        printed = int(found.group(1))
        resumed = self.print_labels(printer.uri, "zpl", "--start-at", str(printed + 1))
        self.assertEqual(resumed.returncode, 0, resumed.stderr)
        codes = self.codes_of(ll.decode_zpl(b"".join(printer.printed_formats())))
        self.assertEqual(sorted(set(codes)), sorted(CODES), "a label is lost")
        self.assertLessEqual(len(codes) - len(CODES), 1, "more than one label printed twice: %s" % codes)

    def test_a_printer_that_holds_its_labels_unprinted_times_out(self):
        printer = self.printer(pace=3600)   # ready, but printing nothing within the test
        done = subprocess.run([PRINT, "--format", "zpl", "--media", MEDIA, "-p", printer.uri, "--timeout", "1",
                               "--count", "2", "123"], capture_output=True, text=True, timeout=120, cwd=self.work)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("printed no label for 1 second", done.stderr)
        self.assertIn("nothing printed", done.stderr)

    def test_a_printer_that_does_not_answer_is_driven_raw(self):
        silent = SilentPrinter()
        self.addCleanup(silent.stop)
        for printer in (silent, self.printer(zpl_printer.PtyZplPrinter, answers=False)):
            with self.subTest(printer=type(printer).__name__):
                done = self.print_labels(printer.uri, "zpl")
                self.assertEqual(done.returncode, 0, done.stderr)
                if hasattr(printer, "wait_received"):
                    self.assertTrue(printer.wait_received(len(CODES)))   # a serial line hands them on later
                self.assertEqual(self.codes_of(ll.decode_zpl(bytes(printer.received))), CODES)
                self.assertEqual(bytes(printer.received).count(b"~HS"), 1, "asked again after it did not answer")

    def test_auto_on_a_serial_line_or_a_file_asks_the_device_id_and_stays_esc_p(self):
        # Their drivers refuse the USB printer's device-ID request: the 9-pin
        # bytes, as --format escp sends them, with the media set or not.
        expected = printer_bytes.label_run("123", count=2)
        line = self.printer(zpl_printer.PtyZplPrinter, answers=False)
        capture = os.path.join(self.work, "capture.prn")
        for destination in (line.uri, capture):
            with self.subTest(destination=destination):
                done = subprocess.run([PRINT, "--media", MEDIA, "-p", destination, "--count", "2", "123"],
                                      capture_output=True, text=True, timeout=60, cwd=self.work)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertTrue(line.wait_received_bytes(len(expected)))
        self.assertEqual(bytes(line.received), expected)
        self.assertEqual(printer_bytes.read_printed(capture, len(expected)), expected)

    def test_a_printer_that_says_its_stock_gets_labels_of_that_stock(self):
        for kind in (zpl_printer.ZplPrinter, zpl_printer.PtyZplPrinter):   # its network port, a serial line
            for stock in (zpl_printer.FOUR_BY_SIX_203, zpl_printer.TWO_BY_ONE_300):
                with self.subTest(printer=kind.__name__, stock=stock.model):
                    printer = self.printer(kind, stock=stock)
                    done = subprocess.run([PRINT, "-p", printer.uri, "--format", "zpl", "--from", self.list],
                                          capture_output=True, text=True, timeout=120, cwd=self.work)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    received = bytes(printer.received)
                    labels = [f for f in ll.zpl_formats(received) if f != b"^XA^HH^XZ"]
                    self.assertEqual(len(labels), len(CODES))
                    for label in labels:
                        self.assertIn(b"^PW%d\n^LL%d\n" % (stock.width, stock.length), label)
                    decoded = ll.decode_zpl(received)
                    self.assertEqual([len(rows) for rows, _ in decoded], [stock.length] * len(CODES))
                    self.assertEqual(self.codes_of(decoded), CODES)
                    self.assertEqual(printer.printed, len(CODES))

    def test_an_epl2_printer_that_says_its_stock_gets_labels_of_that_stock(self):
        stock = zpl_printer.TWO_BY_ONE_EPL2
        for kind in (zpl_printer.ZplPrinter, zpl_printer.PtyZplPrinter):   # its network port, a serial line
            with self.subTest(printer=kind.__name__):
                printer = self.printer(kind, epl2_stock=stock)
                done = subprocess.run([PRINT, "-p", printer.uri, "--format", "epl2", "--from", self.list],
                                      capture_output=True, text=True, timeout=120, cwd=self.work)
                self.assertEqual(done.returncode, 0, done.stderr)
                received = bytes(printer.received)
                self.assertTrue(received.startswith(b"\nUQ\n"), received[:40])
                self.assertEqual(received.count(b"\nUQ\n"), 1, "asked its stock more than once")
                self.assertEqual(received.count(b"\nq%d\nQ%d," % (stock.width, stock.length)), len(CODES))
                decoded = ll.decode_epl(received)
                self.assertEqual([len(rows) for rows, _ in decoded], [stock.length] * len(CODES))
                self.assertEqual({len(row) >= stock.width and not any(row[stock.width:]) for rows, _ in decoded
                                  for row in rows}, {True}, "a dot beyond the printer's width")
                self.assertEqual(self.codes_of(decoded), CODES)

    def test_a_setting_given_wins_over_the_printers_word(self):
        stock = zpl_printer.FOUR_BY_SIX_203
        for given, size in ((["--media", MEDIA], (406, 203)), (["--resolution", "300"], (812, 1218))):
            with self.subTest(given=given):
                printer = self.printer(stock=stock)
                done = subprocess.run([PRINT, "-p", printer.uri, "--format", "zpl", "--count", "2", "123"] + given,
                                      capture_output=True, text=True, timeout=120, cwd=self.work)
                self.assertEqual(done.returncode, 0, done.stderr)
                received = bytes(printer.received)
                self.assertIn(b"^PW%d\n^LL%d\n" % size, received)
                self.assertNotIn(b"~HI", received, "a printer asked what the settings say")
                self.assertEqual(self.codes_of(ll.decode_zpl(received)), ["123", "123"])

    def test_a_printer_that_does_not_say_its_stock_is_refused_naming_the_media_setting(self):
        silent = SilentPrinter()
        self.addCleanup(silent.stop)
        no_uq = "no answer to UQ with its q width and Q length"
        # The language, the printer, the words, what a label of it begins with.
        for language, printer, words, label in (
                ("zpl", silent, "no answer to ~HI", b"^XA^PW"),
                ("zpl", self.printer(zpl_printer.PtyZplPrinter, answers=False), "no answer to ~HI", b"^XA^PW"),
                ("zpl", self.printer(), "no answer to ~HI", b"^XA^PW"),   # answers ~HS alone
                ("zpl", self.printer(stock=zpl_printer.FOUR_BY_SIX_203._replace(width=0)),
                 "^HH gives no PRINT WIDTH", b"^XA^PW"),
                ("epl2", silent, no_uq, b"GW"),
                ("epl2", self.printer(zpl_printer.PtyZplPrinter, answers=False), no_uq, b"GW"),
                ("epl2", self.printer(), no_uq, b"GW"),   # a printer that does not know UQ
                ("epl2", self.printer(epl2_stock=zpl_printer.Epl2Stock(None, None, None)), no_uq, b"GW"),
                ("epl2", self.printer(epl2_stock=zpl_printer.TWO_BY_ONE_EPL2._replace(width=0)),
                 "UQ gives no q width and Q length", b"GW")):
            with self.subTest(language=language, printer=type(printer).__name__, words=words):
                sent = len(printer.received)
                done = subprocess.run([PRINT, "-p", printer.uri, "--format", language, "--count", "2", "123"],
                                      capture_output=True, text=True, timeout=120, cwd=self.work)
                self.assertEqual(done.returncode, 2, done.stderr)
                lines = done.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertIn("does not say its label stock (%s" % words, lines[0])
                self.assertIn("set TAVOMIRE_MEDIA (--media)", lines[0])
                self.assertIn("nothing printed", lines[0])
                self.assertNotIn(label, bytes(printer.received[sent:]))

    def test_refused_before_anything_without_media_or_to_a_job_printer(self):
        for args, words in ((["--format", "zpl", "-p", "labels.zpl"], "a FIFO or file cannot be asked"),
                            (["--format", "epl2", "-p", "labels.epl"], "a FIFO or file cannot be asked"),
                            (["--format", "epl2", "--media", MEDIA, "-p", "ipp://127.0.0.1:9/ipp/print"],
                             "raw bytes"),
                            (["--format", "zpl", "--media", "na_letter_8.5x11in", "-p", "x"], "sheet paper")):
            with self.subTest(args=args):
                done = subprocess.run([PRINT] + args + ["123"], capture_output=True, text=True, timeout=60,
                                      cwd=self.work)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(len(done.stderr.strip().splitlines()), 1, done.stderr)
                self.assertIn(words, done.stderr)
        self.assertEqual(os.listdir(self.work), ["labels.csv"])


    def test_a_label_the_stock_cannot_take_sends_the_printer_nothing(self):
        printer = self.printer()
        done = subprocess.run([PRINT, "--format", "zpl", "--media", "oe_tiny-label_0.5x0.25in", "-p", printer.uri,
                               "ABCDEFGHIJKLMNOP"], capture_output=True, text=True, timeout=60, cwd=self.work)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn("stock holds", done.stderr)
        self.assertNotIn("may have printed", done.stderr)
        self.assertEqual(bytes(printer.received), b"")


class LabelPrinterStockCheck(unittest.TestCase):
    def test_a_printer_that_does_not_say_its_stock_is_the_printer_check_at_the_run(self):
        for language, query in (("zpl", "~HI"), ("epl2", "UQ")):
            with self.subTest(language=language):
                silent = SilentPrinter()
                self.addCleanup(silent.stop)
                env = {"TAVOMIRE_PRINTER": silent.uri, "TAVOMIRE_PRINTER_FORMAT": language,
                       "TAVOMIRE_PRINTER_TIMEOUT": "10"}
                with TmuxSession(env=env) as t:
                    t.start_run("123", 1)
                    cause = wait_cause(t, "does not say its label stock")
                    self.assertIn("no answer to " + query, cause)
                    self.assertIn("set TAVOMIRE_MEDIA", cause)
                    press_until(t, "a", "Create Labels")
                    self.assertEqual(t.quit(), 0)
                self.assertNotIn(b"^XA^PW", bytes(silent.received))
                self.assertNotIn(b"GW", bytes(silent.received))



class LabelPrinterCheck(unittest.TestCase):
    def test_head_open_then_paused_is_the_printer_check_and_retry_prints(self):
        printer = zpl_printer.ZplPrinter()
        self.addCleanup(printer.stop)
        printer.set_state(zpl_printer.HEAD_OPEN)
        env = {"TAVOMIRE_PRINTER": printer.uri, "TAVOMIRE_PRINTER_FORMAT": "zpl", "TAVOMIRE_MEDIA": MEDIA,
               "TAVOMIRE_PRINTER_TIMEOUT": "10"}
        with TmuxSession(env=env) as t:
            t.start_run("123", 3)
            t.wait_for_text(BOX_TEXT.strip(), timeout=30)
            t.wait_for_text("the print head is open", timeout=30)
            printer.set_state(zpl_printer.PAUSED)
            press_until(t, "r", "the printer is paused")
            printer.set_state(zpl_printer.READY)
            t.send_keys("r")
            t.wait_for_text_gone(BOX_TEXT.strip(), timeout=30)
            wait_run_over(t)
            t.back_to_main_menu()
            t.quit()
        self.assertEqual(printer.printed, 3)
        # Nothing of the 9-pin printer's closing command reaches it.
        self.assertNotIn(b"\x1b", bytes(printer.received))
        labels = ll.decode_zpl(b"".join(printer.printed_formats()))
        with tempfile.TemporaryDirectory(prefix="tavomire-label-check-") as work:
            self.assertEqual([ll.zbar_symbols(rows, work) for rows, _ in labels], [["CODE-39:123"]] * 3)

    def test_escape_or_ctrl_c_while_the_printer_delays_its_status(self):
        # It answers the query before the first label, then holds its answer
        # after label 1: Escape gives the wait up as any stopped wait (the
        # printer check), Ctrl+C ends the program with the terminal restored.
        for key in ("Escape", "C-c"):
            with self.subTest(key=key):
                printer = zpl_printer.ZplPrinter(hold_from=2)
                self.addCleanup(printer.stop)
                env = {"TAVOMIRE_PRINTER": printer.uri, "TAVOMIRE_PRINTER_FORMAT": "zpl", "TAVOMIRE_MEDIA": MEDIA,
                       "TAVOMIRE_PRINTER_TIMEOUT": "60"}
                with TmuxSession(env=env, capture_stderr=True) as t:
                    t.start_run("123", 3)
                    self.assertTrue(printer.wait_queries(2), "the printer was not asked after label 1")
                    t.send_keys(key)
                    if key == "Escape":
                        cause = wait_cause(t, "the wait for the printer was stopped")
                        self.assertIn(printer.uri, cause)
                        press_until(t, "a", "Create Labels")
                        self.assertEqual(t.quit(), 0)
                    else:
                        self.assertNotEqual(t.wait_exit(timeout=30), 0)
                        self.assertEqual(t.not_restored(), [])
                        self.assertRegex(t.stderr(), r"printed [01] of 3 labels of 123")
                self.assertEqual(printer.queries, 2, "asked again after the wait was given up")


if __name__ == "__main__":
    unittest.main()
