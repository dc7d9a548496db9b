"""End-to-end tests of the printer channel with the real binary in tmux: a
capture file, a FIFO whose reader goes away in the middle of a run, a FIFO
without a reader, a printer that takes nothing (time-out) and /dev/full."""
import os
import tempfile
import unittest

from printer_bytes import SPACING_SIXTH, FifoPrinter, label_run
from tmux_harness import BOX_TEXT, COUNT, ENTRY, TITLE, TmuxSession

BOX = BOX_TEXT.strip()
LONG_CODE = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-. $/+%ABCDEF"   # 49 characters


def press_until(t, key, text, tries=10):
    """Presses the key until the text shows. The box throws away keys pressed
    before it appears; one that is drawn again looks the same as before."""
    for _ in range(tries):
        t.send_keys(key)
        try:
            return t.wait_for_text(text, timeout=1)
        except AssertionError:
            pass
    return t.wait_for_text(text, timeout=1)


def wait_run_over(t, timeout=60):
    """The entry screen with the count gone: the run has ended."""
    return t.wait_until(lambda s: s.contains(ENTRY) and not s.contains(COUNT), "the entry screen after the run",
                        timeout)


def leave(t):
    """From the entry screen after a run: the main menu and Quit."""
    t.back_to_main_menu()
    t.quit()


class Printer(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="tavomire-fifo-")
        self.addCleanup(work.cleanup)
        self.fifo = os.path.join(work.name, "printer")

    def test_capture_file(self):
        with TmuxSession() as t:
            t.start_run("123", 2)
            wait_run_over(t)
            leave(t)
            with open(os.path.join(t.cwd, "LPT1.PRN"), "rb") as f:
                printed = f.read()
        self.assertEqual(printed, label_run("123", count=2), "the capture file does not hold the two labels")

    def test_fifo_reader_goes_away(self):
        os.mkfifo(self.fifo)
        first = FifoPrinter(self.fifo, limit=300000)
        with TmuxSession(env={"TAVOMIRE_PRINTER": self.fifo}) as t:
            t.start_run(LONG_CODE, 999)
            t.wait_for_text(BOX, timeout=30)
            taken = first.finish()
            second = FifoPrinter(self.fifo)
            t.send_keys("r")
            t.wait_for_text_gone(BOX, timeout=30)
            wait_run_over(t)
            rest = second.finish()
            leave(t)
        end = taken.find(b"\x1b3\x1c", 1)   # where the second label begins
        self.assertGreater(end, 0, "the first reader got %d bytes, less than a label" % len(taken))
        label = taken[:end]
        resumed = (len(rest) - 2) // len(label)
        self.assertEqual(rest, label * resumed + SPACING_SIXTH,
                         "after Retry %d bytes that are not whole labels and the closing command" % len(rest))
        before = len(taken) // len(label)
        self.assertTrue(1 <= resumed < 999 - before + 1, "%d labels after Retry, %d before" % (resumed, before))

    def test_fifo_without_reader_then_retry(self):
        os.mkfifo(self.fifo)
        with TmuxSession(env={"TAVOMIRE_PRINTER": self.fifo}) as t:
            t.start_run("123", 3)
            t.wait_for_text(BOX)
            reader = FifoPrinter(self.fifo)
            t.send_keys("Enter")   # any key but Escape and A retries
            t.wait_for_text_gone(BOX)
            wait_run_over(t)
            printed = reader.finish()
            leave(t)
        self.assertEqual(printed, label_run("123", count=3), "after Retry not the three labels")

    def test_printer_time_out(self):
        os.mkfifo(self.fifo)
        idle = os.open(self.fifo, os.O_RDONLY | os.O_NONBLOCK)   # connected, but reads nothing
        self.addCleanup(os.close, idle)
        with TmuxSession(env={"TAVOMIRE_PRINTER": self.fifo, "TAVOMIRE_PRINTER_TIMEOUT": "1"}) as t:
            t.start_run(LONG_CODE, 999)
            t.wait_for_text("DEVICE TIME OUT", timeout=30)
            self.assertNotEqual(t.wait_exit(timeout=30), 0)
            self.assertIn("DEVICE TIME OUT", t.stderr(), "the error lines are not on standard error")

    def test_dev_full(self):
        with TmuxSession(env={"TAVOMIRE_PRINTER": "/dev/full"}) as t:
            t.start_run("123", 1)
            t.wait_for_text(BOX)
            t.send_keys("r")   # it fails again: the box comes back, and looks the same
            press_until(t, "a", TITLE)   # Abort: the program starts afresh
            self.assertTrue(t.running(), "the program ended instead of starting afresh")
            t.send_keys("x")
            t.wait_for_text("Create Labels")
            t.quit()


if __name__ == "__main__":
    unittest.main()
