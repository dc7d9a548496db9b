#!/usr/bin/env python3
"""The database flow end to end: the real binary in tmux, in a directory
holding a companion file set written by tavomire-mkdb, with a capture file as
the printer. A product found and printed, a missing product, a record whose
status is not "0L", a missing index file and the restart, two index files
with a smaller memory top, a set with another slot coding; the companion files
are byte for byte unchanged afterwards."""
import hashlib
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import TmuxSession, find_binary  # noqa: E402

PROMPT = "ENTER OR SCAN PRODUCT CODE:"
COUNT = "NUMBER OF LABELS TO PRINT:"
NOT_FOUND = " RECORD DOES NOT EXIST - PRESS THE [Escape] KEY "
COMPANION_FILES = ("DATABASE.QAR", "PROCODE1.QAR", "PROCODE2.QAR", "PROCODE3.QAR", "SYS11.MCH", "SYS12.MCH")

# Record 1: WIDGET-7; record 2: a product whose status is spoilt below;
# records 3 to 8999 filler, so that F8500 lies in the third index file.
PRODUCTS = "code,description,price\nWIDGET-7,WIDGET,1995\nGONE,GONE PRODUCT,100\n" + "".join(
    "F%d,FILLER %d,%d\n" % (n, n, n) for n in range(3, 9000))


def mkdb_tool():
    build = os.environ.get("TAVOMIRE_BUILD_DIR") or os.path.dirname(find_binary())
    return os.path.join(build, "tools", "mkdb", "tavomire-mkdb")


def digest(directory):
    result = {}
    for name in COMPANION_FILES:
        path = os.path.join(directory, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                result[name] = hashlib.sha256(f.read()).hexdigest()
    return result


class DatabaseFlow(unittest.TestCase):
    coding = "plain"

    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="tavomire-db-")
        self.dir = os.path.join(self.work.name, "shop")
        csv = os.path.join(self.work.name, "products.csv")
        with open(csv, "w") as f:
            f.write(PRODUCTS)
        subprocess.run([mkdb_tool(), "--slot-coding=" + self.coding, csv, self.dir], check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(self.dir, "DATABASE.QAR"), "r+b") as f:   # record 2's status: O L, not 0 L
            f.seek(71 + 69)
            f.write(b"OL")
        self.capture = os.path.join(self.work.name, "labels.prn")
        self.t = None

    def tearDown(self):
        if self.t:
            self.t.close()
        self.work.cleanup()

    def run_program(self, **env):
        env.setdefault("TAVOMIRE_PRINTER", self.capture)
        self.before = digest(self.dir)
        self.t = TmuxSession(cwd=self.dir, env=env)
        self.t.start()
        return self.t

    def printed(self, length=1, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(self.capture) and os.path.getsize(self.capture) >= length:
                break
            time.sleep(0.03)
        with open(self.capture, "rb") as f:
            return f.read()

    def reach_prompt(self):
        t = self.t
        t.reach_main_menu()
        t.send_keys("u")                       # "Use QARNO Database to Create Labels"
        t.wait_for_text("Print Descriptions on Labels")
        t.send_keys("Enter")
        t.wait_for_text("Print Prices on Labels")
        t.send_keys("Enter")
        t.wait_for_text("Bar Code Size:")
        t.send_keys("Enter")

    def wait_empty_prompt(self):
        return self.t.wait_until(lambda s: s.contains(PROMPT) and s.text(7, 33, 16) == " " * 16
                                 and not s.contains(COUNT) and not s.contains("RECORD DOES NOT EXIST"),
                                 "the empty product code prompt")

    def look_up(self, code):
        self.t.send_bytes(code.encode() + b"\r")   # as a scanner sends it

    def quit_and_check_files(self):
        t = self.t
        t.send_keys("Escape")
        t.wait_for_text("Quit/DOS")
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(digest(self.dir), self.before, "the companion files changed")

    def test_found_product_prints_description_three_blanks_and_price(self):
        self.run_program()
        self.reach_prompt()
        self.wait_empty_prompt()
        self.look_up("widget-7")
        screen = self.t.wait_for_text(COUNT)
        self.assertEqual(screen.text(10, 3, 35), "WIDGET" + " " * 19 + "    $19.95")
        self.assertEqual(screen.text(7, 33, 16), " " * 8 + "WIDGET-7")
        self.t.send_text("2")
        self.t.send_keys("Enter")
        self.wait_empty_prompt()
        data = self.printed()
        line = b"\x1b3\x1c" + b"WIDGET" + b" " * 19 + b"   $19.95\r\n"
        self.assertEqual(data.count(line), 2)
        self.assertTrue(data.startswith(line))
        self.assertEqual(data.count(b"\x1b3JWIDGET-7\r\n"), 2)
        self.assertTrue(data.endswith(b"\x1b2"))
        # After the reload, a product of the third index file.
        self.look_up("F8500")
        screen = self.t.wait_for_text(COUNT)
        self.assertEqual(screen.text(10, 3, 35), "FILLER 8500" + " " * 14 + "    $85.00")
        self.t.send_keys("Escape")
        self.wait_empty_prompt()
        self.quit_and_check_files()

    def test_missing_product_and_a_record_not_0L_show_the_box_until_escape(self):
        self.run_program()
        self.reach_prompt()
        for code in ("NOSUCH", "GONE"):
            self.wait_empty_prompt()
            self.look_up(code)
            screen = self.t.wait_for_text("RECORD DOES NOT EXIST")
            self.assertEqual(screen.text(13, 16, 48), NOT_FOUND)
            self.assertEqual(screen.text(10, 2, 78), " " * 78)
            self.t.send_keys("Enter", "a", "Left")
            self.t.send_keys("Escape")
            self.wait_empty_prompt()
        self.quit_and_check_files()

    def test_missing_index_file_shows_the_missing_files_screen_and_a_key_restarts(self):
        os.remove(os.path.join(self.dir, "PROCODE1.QAR"))
        t = self.run_program()
        pid = t.pid()
        self.reach_prompt()
        screen = t.wait_for_text("FILES NOT FOUND!")
        self.assertEqual(screen.text(10, 16, 48), "QARNO files to use the QARNO Database function. ")
        self.assertEqual(screen.text(14, 33, 13), "Press Any Key")
        self.assertFalse(screen.contains(PROMPT))
        t.send_keys("x")
        t.wait_for_text("Press Any Key To Continue")   # the title screen of the new run
        self.assertTrue(t.running())
        self.assertEqual(t.pid(), pid)                # the same process, its executable run afresh
        t.reach_main_menu()
        t.send_keys("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(digest(self.dir), self.before)

    def test_below_550000_two_index_files_and_no_third_needed(self):
        os.remove(os.path.join(self.dir, "PROCODE3.QAR"))
        self.run_program(TAVOMIRE_MEMORY_TOP="524287")
        self.reach_prompt()
        self.wait_empty_prompt()
        self.look_up("F8500")                          # record 8500: third index file
        self.t.wait_for_text("RECORD DOES NOT EXIST")
        self.t.send_keys("Escape")
        self.wait_empty_prompt()
        self.look_up("F7999")                          # the last slot of the second file
        screen = self.t.wait_for_text(COUNT)
        self.assertEqual(screen.text(10, 3, 35), "FILLER 7999" + " " * 14 + "    $79.99")
        self.t.send_keys("Escape")
        self.wait_empty_prompt()
        self.quit_and_check_files()

    def test_a_missing_product_file_is_created_empty(self):
        os.remove(os.path.join(self.dir, "DATABASE.QAR"))
        self.run_program()
        self.reach_prompt()
        self.wait_empty_prompt()
        self.assertEqual(os.path.getsize(os.path.join(self.dir, "DATABASE.QAR")), 0)
        self.look_up("WIDGET-7")
        self.t.wait_for_text("RECORD DOES NOT EXIST")
        self.t.send_keys("Escape")
        self.wait_empty_prompt()
        self.before["DATABASE.QAR"] = hashlib.sha256(b"").hexdigest()
        self.quit_and_check_files()


class AlternateSlotCoding(DatabaseFlow):
    """The same flow on a set whose routine reads another slot coding."""
    coding = "alternate"


if __name__ == "__main__":
    unittest.main()
