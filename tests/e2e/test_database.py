"""The database flow end to end: the real binary in tmux, in a directory
holding a companion file set written by tavomire-mkdb, with a capture file as
the printer. A product found and printed, a missing product, a record whose
status is not "0L", a missing index file and the restart, two index files
with a smaller memory top, a set with another slot coding; the companion files
are byte for byte unchanged afterwards."""
import hashlib
import os
import tempfile
import unittest

from companion_files import make_companion_set, snapshot
from printer_bytes import read_printed
from tmux_harness import COUNT, NOT_FOUND_BOX, PROMPT, TITLE, TmuxSession

# Record 1: WIDGET-7; record 2: a product whose status is spoilt below;
# records 3 to 8999 filler, so that F8500 lies in the third index file.
PRODUCTS = "code,description,price\nWIDGET-7,WIDGET,1995\nGONE,GONE PRODUCT,100\n" + "".join(
    "F%d,FILLER %d,%d\n" % (n, n, n) for n in range(3, 9000))


class DatabaseFlow(unittest.TestCase):
    coding = "plain"

    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="tavomire-db-")
        self.dir = os.path.join(self.work.name, "shop")
        make_companion_set(self.dir, PRODUCTS, slot_coding=self.coding)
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
        self.before = snapshot(self.dir)
        self.t = TmuxSession(cwd=self.dir, env=env)
        self.t.start()
        return self.t

    def reach_prompt(self):
        """The database flow ("u"), its prompt with the product file opened."""
        self.t.reach_main_menu()
        self.t.run_option_menus("u")

    def look_up(self, code):
        self.t.send_bytes(code.encode() + b"\r")   # as a scanner sends it

    def quit_and_check_files(self):
        self.t.back_to_main_menu()
        self.assertEqual(self.t.quit(), 0)
        self.assertEqual(snapshot(self.dir), self.before, "the companion files changed")

    def test_found_product_prints_description_three_blanks_and_price(self):
        self.run_program()
        self.reach_prompt()
        self.t.wait_empty_prompt()
        self.look_up("widget-7")
        screen = self.t.wait_for_text(COUNT)
        self.assertEqual(screen.text(10, 3, 35), "WIDGET" + " " * 19 + "    $19.95")
        self.assertEqual(screen.text(7, 33, 16), " " * 8 + "WIDGET-7")
        self.t.type_count(2)
        self.t.wait_empty_prompt()
        data = read_printed(self.capture, 1)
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
        self.t.wait_empty_prompt()
        self.quit_and_check_files()

    def test_missing_product_and_a_record_not_0L_show_the_box_until_escape(self):
        self.run_program()
        self.reach_prompt()
        for code in ("NOSUCH", "GONE"):
            self.t.wait_empty_prompt()
            self.look_up(code)
            screen = self.t.wait_for_text("RECORD DOES NOT EXIST")
            self.assertEqual(screen.text(13, 16, 48), NOT_FOUND_BOX)
            self.assertEqual(screen.text(10, 2, 78), " " * 78)
            self.t.send_keys("Enter", "a", "Left")
            self.t.send_keys("Escape")
            self.t.wait_empty_prompt()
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
        t.wait_for_text(TITLE)                       # the title screen of the new run
        self.assertTrue(t.running())
        self.assertEqual(t.pid(), pid)                # the same process, its executable run afresh
        t.reach_main_menu()
        self.assertEqual(t.quit(), 0)
        self.assertEqual(snapshot(self.dir), self.before)

    def test_below_550000_two_index_files_and_no_third_needed(self):
        os.remove(os.path.join(self.dir, "PROCODE3.QAR"))
        self.run_program(TAVOMIRE_MEMORY_TOP="524287")
        self.reach_prompt()
        self.t.wait_empty_prompt()
        self.look_up("F8500")                          # record 8500: third index file
        self.t.wait_for_text("RECORD DOES NOT EXIST")
        self.t.send_keys("Escape")
        self.t.wait_empty_prompt()
        self.look_up("F7999")                          # the last slot of the second file
        screen = self.t.wait_for_text(COUNT)
        self.assertEqual(screen.text(10, 3, 35), "FILLER 7999" + " " * 14 + "    $79.99")
        self.t.send_keys("Escape")
        self.t.wait_empty_prompt()
        self.quit_and_check_files()

    def test_a_missing_product_file_is_created_empty(self):
        os.remove(os.path.join(self.dir, "DATABASE.QAR"))
        self.run_program()
        self.reach_prompt()
        self.t.wait_empty_prompt()
        self.assertEqual(os.path.getsize(os.path.join(self.dir, "DATABASE.QAR")), 0)
        self.look_up("WIDGET-7")
        self.t.wait_for_text("RECORD DOES NOT EXIST")
        self.t.send_keys("Escape")
        self.t.wait_empty_prompt()
        self.before["DATABASE.QAR"] = hashlib.sha256(b"").hexdigest()
        self.quit_and_check_files()


class AlternateSlotCoding(DatabaseFlow):
    """The same flow on a set whose routine reads another slot coding."""
    coding = "alternate"


if __name__ == "__main__":
    unittest.main()
