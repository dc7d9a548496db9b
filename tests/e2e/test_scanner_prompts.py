"""A keyboard-wedge scanner at every prompt, as a shop uses it, and the ways
out of the program: a scan (one write of a code and its line end) is never a
label count; a scan that answers a "press any key" message is dropped whole,
so the next scan arrives whole; a CR and the LF after it are one Enter
however long the program was busy between them; the progress line offers
Escape only where it still stops the run, and an Escape typed during the
last label stays with the run; the request to enlarge a terminal of 80 x 24
says how to leave and Escape leaves; every end leaves a cleared screen, also
on terminals without an alternate screen."""
import os
import shutil
import signal
import tempfile
import time
import unittest

from companion_files import make_companion_set
from printer_bytes import read_printed
from test_printer import LONG_CODE, wait_run_over
from test_printer_sessions import SlowFifoReader
import faults_support as f
from tmux_harness import COUNT, ENLARGE, ENTRY, ILLEGAL, MENU, TYPING_PAUSE, TmuxSession, find_binary

PRODUCTS = "SKU-1001,BRASS HINGE,195\nSKU-1002,STEEL HOOK,250\n4006381333931,PENCIL,99\n"


def slow_printer(path):
    """A printer on a FIFO that takes 1 KB every 40 ms: a label of size 5 in about 0.8 s."""
    os.mkfifo(path)
    return SlowFifoReader(path, pause=0.04)


class ScannerPrompts(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="tavomire-scanner-")
        self.addCleanup(work.cleanup)
        self.work = work.name
        self.capture = os.path.join(self.work, "labels.prn")

    def session(self, cwd=None, printer=None, **options):
        t = TmuxSession(cwd=cwd, env={"TAVOMIRE_PRINTER": printer or self.capture}, **options)
        t.start()
        self.addCleanup(t.close)
        return t

    def test_a_scan_at_the_count_prints_nothing_and_the_count_is_typed_after_it(self):
        shop = os.path.join(self.work, "shop")
        make_companion_set(shop, PRODUCTS)
        t = self.session(cwd=shop)
        t.reach_database_prompt()
        t.send_bytes(b"SKU-1001\r")
        t.wait_for_text(COUNT)
        t.record_output()
        for bells, scan in enumerate((b"SKU-1002\r", b"4006381333931\r", b"123\r\n"), 1):
            with self.subTest(scan=scan):
                t.send_bytes(scan)   # the next product scanned before a count was typed
                t.wait_for_output(lambda out: out.count(b"\x07") == bells, "the bell, once")
                screen = t.wait_until(lambda s: s.text(13, 35, 3) == "   ", "the empty count field")
                self.assertTrue(screen.contains(COUNT))
                self.assertEqual(screen.text(10, 3, 11), "BRASS HINGE")
                self.assertEqual(read_printed(self.capture), b"")
        t.type_count(2)
        t.wait_empty_prompt()
        self.assertEqual(read_printed(self.capture).count(b"\x1b3JSKU-1001\r\n"), 2)
        self.assertEqual(t.recorded_output().count(b"\x07"), 3)

    def test_the_scan_after_an_illegal_character_arrives_whole(self):
        t = self.session()
        t.reach_count("SKU_1")
        t.type_count(1)
        t.wait_for_text(ILLEGAL)
        t.send_bytes(b"SKU-2\r")   # dismisses the message: none of it reaches the entry screen
        t.wait_until(lambda s: not s.contains(ILLEGAL) and s.contains(ENTRY), "the entry screen")
        t.wait_for_cursor(lambda c: c["visible"] and (c["row"], c["column"]) == (8, 26), "the cursor on the code")
        self.assertEqual(t.capture().text(8, 26, 50), " " * 50)
        t.send_bytes(b"SKU-2\r")
        t.wait_for_cursor(lambda c: (c["row"], c["column"]) == (10, 26), "the cursor on the text field")
        self.assertEqual(t.capture().text(8, 26, 6), "SKU-2 ")
        self.assertEqual(read_printed(self.capture), b"")

    def send_cr_then_lf(self, t):
        """The count 1, then its line end as CR and LF in two writes, the LF
        a little later, while the program is busy."""
        t.send_text("1")
        time.sleep(TYPING_PAUSE)
        t.send_bytes(b"\r")
        time.sleep(0.02)
        t.send_bytes(b"\n")

    def test_cr_and_lf_around_a_slow_run_are_one_enter(self):
        fifo = os.path.join(self.work, "printer")
        printer = slow_printer(fifo)
        t = self.session(printer=fifo)
        t.reach_count(LONG_CODE, size_key="5")
        self.send_cr_then_lf(t)
        wait_run_over(t, 60)
        # Had the LF been a second Enter, the cursor would be on the text
        # field now and the next character would land there.
        t.send_text("9")
        t.wait_until(lambda s: s.text(8, 26, 1) == "9", "the next code on the code row")
        self.assertEqual(t.capture().text(10, 26, 1), " ")
        t.send_keys("Escape")   # the field again empty
        t.back_to_main_menu()
        self.assertEqual(t.quit(), 0)
        self.assertEqual(printer.finish().count(b"\x1b3\x1c"), 1)

    def test_cr_and_lf_around_the_illegal_character_alert_are_one_enter(self):
        t = self.session()
        t.reach_count("SKU_1")
        t.record_output()
        self.send_cr_then_lf(t)   # the LF comes while the alert sounds
        t.wait_for_text(ILLEGAL)
        t.wait_for_output(lambda out: b"\x07" in out, "the bell")
        t.send_text("x")   # the key that dismisses the message, not a character of the next code
        t.wait_until(lambda s: not s.contains(ILLEGAL) and s.contains(ENTRY), "the entry screen")
        t.wait_for_cursor(lambda c: c["visible"] and (c["row"], c["column"]) == (8, 26), "the cursor on the code")
        self.assertEqual(t.capture().text(8, 26, 50), " " * 50)

    def test_the_last_label_offers_no_escape_and_an_escape_then_stays_with_the_run(self):
        fifo = os.path.join(self.work, "printer")
        printer = slow_printer(fifo)
        t = self.session(printer=fifo)
        t.start_run(LONG_CODE, 4, size_key="5")
        screen = t.wait_until(lambda s: "label 3 of 4" in s.row_text(23), "the progress line", 60)
        self.assertIn("[Escape] stops the run after this label", screen.row_text(23))
        screen = t.wait_until(lambda s: "label 4 of 4" in s.row_text(23), "the last label", 60)
        self.assertEqual(screen.text(23, 2, 78).strip(), "label 4 of 4")
        t.send_keys("Escape")
        wait_run_over(t, 60)
        self.assertEqual(printer.finish().count(b"\x1b3\x1c"), 4)   # every label: the Escape stopped nothing
        # The Escape went with the run: the entry screen stays, and only a new one leaves it.
        t.send_text("7")
        t.wait_until(lambda s: s.text(8, 26, 1) == "7", "a character in the code field")
        self.assertFalse(t.capture().contains(MENU))
        t.send_keys("Escape")
        t.back_to_main_menu()
        self.assertEqual(t.quit(), 0)


class ProgramCopy(unittest.TestCase):
    def test_a_copy_in_the_product_folder_names_where_the_helper_is_looked_for(self):
        # What the missing-files screen's words suggest: the program copied
        # to the product files. It cannot take its search helper along.
        with tempfile.TemporaryDirectory(prefix="tavomire-copy-") as work:
            shop = os.path.realpath(os.path.join(work, "shop"))
            make_companion_set(shop, PRODUCTS)
            copy = os.path.join(shop, "tavomire")
            shutil.copy2(find_binary(), copy)
            with TmuxSession(binary=copy, cwd=shop, env={"TAVOMIRE_PRINTER": os.path.join(work, "labels.prn")}) as t:
                stderr = f.look_up_into_error_5(t, b"SKU-1001")
            self.assertIn("the search helper tavomire-search-helper is not installed beside the program; "
                          "it is looked for in ", stderr)
            self.assertIn("it is looked for in %s: run the program where it was built or installed"
                          % os.path.join(os.path.dirname(shop), "libexec", "tavomire"), stderr)


class WaysOut(unittest.TestCase):
    def test_the_enlarge_request_says_how_to_quit_and_escape_quits(self):
        for key, status in (("Escape", 0), ("C-c", 128 + signal.SIGINT)):
            with self.subTest(key=key), TmuxSession(width=80, height=24, term="xterm-256color") as t:
                screen = t.wait_for_text(ENLARGE)
                self.assertIn("(now 80 x 24)", screen.row_text(1))
                remedies = " ".join(line.strip() for line in screen.lines()[1:]).strip()
                self.assertIn("inside tmux, turn its status line off (tmux set status off) or use 26 rows.",
                              remedies)
                self.assertTrue(remedies.endswith("Ctrl+C or Escape quits."), remedies)
                t.send_keys("x")   # other keys do nothing there
                t.send_keys(key)
                self.assertEqual(t.wait_exit(), status)
                self.assertEqual(t.not_restored(), [])
                self.assertEqual([line.strip() for line in t.capture().lines()], [""] * 24)

    def test_every_end_leaves_a_cleared_screen(self):
        # linux and vt100 have no alternate screen: what the program drew
        # stays unless it clears it. tmux-256color has one.
        for term in ("linux", "vt100", "tmux-256color"):
            for how in ("quit", "ctrl+c"):
                with self.subTest(term=term, how=how), TmuxSession(term=term) as t:
                    t.reach_main_menu()
                    if how == "quit":
                        self.assertEqual(t.quit(), 0)
                    else:
                        t.send_keys("C-c")
                        self.assertEqual(t.wait_exit(), 128 + signal.SIGINT)
                    self.assertEqual([line.strip() for line in t.capture().lines()], [""] * 25)
                    self.assertEqual(t.not_restored(), [])


if __name__ == "__main__":
    unittest.main()
