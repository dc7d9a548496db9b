"""Printer faults in the middle of a run, end to end: the printer (a FIFO)
goes away during the third label of five and Retry prints labels three to
five; a printer out of paper (/dev/full) and Abort, A or Escape, starts the
program afresh; a printer that stops taking bytes ends the program on the
time-out error screen. The box and the error screen are checked cell by
cell, and the terminal is given back as it was."""
import os
import tempfile
import unittest

import faults_support as f
from printer_bytes import SPACING_SIXTH, FifoPrinter, bar_coded_label
from tmux_harness import BOX_TEXT, COUNT, ENTRY, PALETTE_FOR_TERM, TITLE, TmuxSession

TERM = "tmux-256color"
PALETTE = PALETTE_FOR_TERM[TERM]
CODE = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-. $/+%ABCDEF"   # at size 5 about 19 KB a label
TEXT = "FAULT"
LABEL_START = b"\x1b3\x1c" + TEXT.encode()


def into_third_label(data):
    """True a little way into the third label."""
    first = data.find(LABEL_START)
    second = data.find(LABEL_START, first + 1)
    third = data.find(LABEL_START, second + 1) if second > 0 else -1
    return third > 0 and len(data) >= third + 1000


class PrinterFaults(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="tavomire-printer-faults-")
        self.addCleanup(self.work.cleanup)
        self.fifo = os.path.join(self.work.name, "printer")

    def quit(self, t):
        t.wait_for_text(ENTRY)
        t.back_to_main_menu()
        self.assertEqual(t.quit(), 0)
        self.assertEqual(t.not_restored(), [])

    def test_the_printer_goes_away_in_the_third_label_of_five_and_retry_prints_three_to_five(self):
        os.mkfifo(self.fifo)
        first = FifoPrinter(self.fifo, stop_when=into_third_label, close=True)
        with TmuxSession(term=TERM, env={"TAVOMIRE_PRINTER": self.fifo, "TAVOMIRE_PRINTER_TIMEOUT": "60"}) as t:
            t.start_run(CODE, 5, TEXT, size_key="5")
            f.wait_box(t, PALETTE)
            self.assertTrue(first.stopped.is_set())
            taken = first.finish()
            second = FifoPrinter(self.fifo)       # the printer is back
            t.send_keys("r")
            t.wait_for_text_gone(BOX_TEXT, timeout=30)
            screen = t.wait_until(lambda s: s.contains(ENTRY) and not s.contains(COUNT),
                                  "the entry screen after the run", timeout=60)
            self.assertEqual(screen.text(15, 2, 78), " " * 78)
            rest = second.finish()
            self.quit(t)
        label_length = taken.find(LABEL_START, 1)
        self.assertGreater(label_length, 16384)
        label = taken[:label_length]
        self.assertEqual(label, bar_coded_label(TEXT, "*" + CODE + "*", CODE, 5))
        self.assertEqual(taken[:2 * label_length], label * 2)
        self.assertTrue(label.startswith(taken[2 * label_length:]))
        self.assertEqual(len(rest), 3 * label_length + 2, "labels 3, 4 and 5 and nothing else")
        self.assertEqual(rest, label * 3 + SPACING_SIXTH)

    def test_out_of_paper_and_abort_start_the_program_afresh(self):
        with TmuxSession(term=TERM, env={"TAVOMIRE_PRINTER": "/dev/full"}) as t:
            pid = t.pid()
            for key in ("a", "A", "Escape"):
                with self.subTest(key=key):
                    t.start_run("123", 3, TEXT)
                    f.wait_box(t, PALETTE)
                    t.send_keys(key)
                    t.wait_for_text(TITLE)
                    self.assertTrue(t.running())
                    self.assertEqual(t.pid(), pid)
            t.reach_main_menu()
            self.assertEqual(t.quit(), 0)
            self.assertEqual(t.not_restored(), [])

    def test_a_printer_that_stops_taking_bytes_ends_on_the_time_out_screen(self):
        os.mkfifo(self.fifo)
        printer = FifoPrinter(self.fifo, stop_when=lambda data: data.count(LABEL_START) >= 2, close=False)
        with TmuxSession(term=TERM, env={"TAVOMIRE_PRINTER": self.fifo, "TAVOMIRE_PRINTER_TIMEOUT": "1"}) as t:
            t.start_run(CODE, 999, TEXT, size_key="5")
            f.wait_error_screen(t, "DEVICE TIME OUT", 24)
            self.assertTrue(printer.stopped.is_set())
            self.assertEqual(t.wait_exit(timeout=30), 1)
            self.assertEqual(t.not_restored(), [])
            self.assertIn("->   ->   ->   ->  DEVICE TIME OUT  <-   <-   <-   <-", t.stderr())
            # The first label was read whole, the second only begun.
            self.assertIn("printed 1 of 999 labels of " + CODE, t.stderr())
        printer.finish()


if __name__ == "__main__":
    unittest.main()
