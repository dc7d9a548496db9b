"""The keyboard flow in tmux with the built binary and a capture file as the
printer: the typical run's bytes, an illegal character, Escape back to the
main menu."""
import os
import tempfile
import unittest

from printer_bytes import label_run, read_printed
from tmux_harness import COUNT, ENTRY, HIGHLIGHT, ILLEGAL, MENU, PALETTE_FOR_TERM, TmuxSession

TERM = "tmux-256color"
PALETTE = PALETTE_FOR_TERM[TERM]


class KeyboardFlow(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="tavomire-kbd-")
        self.capture = os.path.join(self.work.name, "labels.prn")
        self.t = TmuxSession(term=TERM, cwd=self.work.name, env={"TAVOMIRE_PRINTER": self.capture})
        self.t.start()

    def tearDown(self):
        self.t.close()
        self.work.cleanup()

    def printed(self, length=0):
        return read_printed(self.capture, length)

    def wait_empty_entry_screen(self):
        screen = self.t.wait_until(
            lambda s: s.contains(ENTRY) and not s.contains(COUNT)
            and not s.contains(ILLEGAL) and s.text(8, 26, 50) == " " * 50 and s.text(10, 26, 50) == " " * 50,
            "the empty entry screen")
        self.t.wait_for_cursor(lambda c: c["visible"] and (c["row"], c["column"]) == (8, 26),
                               "the cursor on row 8, column 26")
        return screen

    def test_typical_run_prints_two_labels_and_returns_to_the_empty_entry_screen(self):
        t = self.t
        screen = t.reach_entry()
        self.assertEqual(screen.text(10, 4, 21), " DESCRIPTION & PRICE:")
        t.send_bytes(b"123\r")           # as fast as a scanner sends it
        t.wait_for_cursor(lambda c: (c["row"], c["column"]) == (10, 26), "the cursor on the text field")
        t.send_text("1.95")
        t.send_keys("Enter")
        t.wait_for_text(COUNT)
        t.type_count(2)
        expected = label_run("123", "1.95", count=2)
        self.assertEqual(len(expected), 2 * 586 + 2)
        self.wait_empty_entry_screen()
        self.assertEqual(self.printed(len(expected)), expected)

        # Escape on the empty product field: the main menu, "Create Labels" highlighted.
        t.send_keys("Escape")
        menu = t.wait_for_text(MENU)
        self.assertTrue(all(c.shows(HIGHLIGHT, PALETTE) for c in menu.cells(10, 5, 13)), menu.cells(10, 5, 13))
        self.assertFalse(menu.cell(10, 26).shows(HIGHLIGHT, PALETTE))
        self.assertFalse(menu.contains(ENTRY))
        self.assertEqual(t.quit(), 0)
        self.assertEqual(self.printed(), expected)

    def test_illegal_character_shows_its_message_and_prints_nothing(self):
        t = self.t
        t.reach_entry()
        t.send_bytes(b"12!3\r\r")
        t.wait_for_text(COUNT)
        t.send_keys("Enter")
        screen = t.wait_for_text(ILLEGAL)
        self.assertEqual(screen.text(19, 10, 58), "ILLEGAL CHARACTER: { ! } IN PRODUCT CODE! -- PRESS ANY KEY")
        self.assertTrue(screen.cell(19, 10).blink, screen.cell(19, 10))
        t.send_keys("x")
        self.wait_empty_entry_screen()
        self.assertEqual(self.printed(), b"")
        # The next code prints as usual.
        t.send_bytes(b"123\r\r")
        t.wait_for_text(COUNT)
        t.send_keys("Enter")
        expected = label_run("123")
        self.assertEqual(self.printed(len(expected)), expected)

    def test_editing_keys_from_the_terminal(self):
        t = self.t
        t.reach_entry()
        at = lambda row, column: t.wait_for_cursor(lambda c: c["visible"] and (c["row"], c["column"]) == (row, column),
                                                   "the cursor at %d,%d" % (row, column))
        t.send_text("abcd")
        at(8, 30)
        for key, row, column in (("Home", 8, 26), ("Right", 8, 27), ("DC", 8, 28), ("Tab", 8, 27), ("End", 8, 75),
                                 ("Left", 8, 74), ("BSpace", 8, 73), ("Down", 10, 73), ("Up", 8, 73)):
            t.send_keys(key)
            at(row, column)
        self.assertEqual(t.capture().text(8, 26, 5), "A CD ")
        t.send_keys("Escape")                  # away from column 26: both fields blanked
        self.wait_empty_entry_screen()
        t.back_to_main_menu()                  # at column 26: the main menu
        self.assertEqual(self.printed(), b"")

    def test_escape_backs_out_of_the_option_menus_one_at_a_time(self):
        t = self.t
        t.reach_main_menu()
        t.send_keys("Enter")
        t.wait_for_text("Print Descriptions on Labels")
        t.send_keys("d")                      # hot key: item 2, and on at once
        t.wait_for_text("Print Prices on Labels")
        t.send_keys("Enter")
        t.wait_for_text("Bar Code Size:")
        t.send_keys("Escape")
        screen = t.wait_for_text_gone("Bar Code Size:")
        self.assertTrue(screen.contains("Print Prices on Labels"))
        t.send_keys("Escape")
        screen = t.wait_for_text_gone("Print Prices on Labels")
        cells = screen.cells(14, 42, len("Don't Print Descriptions on Labels"))
        self.assertTrue(all(c.shows(HIGHLIGHT, PALETTE) for c in cells))
        t.send_keys("Escape")
        menu = t.wait_for_text_gone("Print Descriptions on Labels")
        self.assertTrue(all(c.shows(HIGHLIGHT, PALETTE) for c in menu.cells(10, 5, 13)))
        # The main menu waits again: Escape goes to Quit/DOS, a second one quits.
        t.send_keys("Escape")
        t.wait_until(lambda s: all(c.shows(HIGHLIGHT, PALETTE) for c in s.cells(10, 69, 8)), "Quit/DOS highlighted")
        t.send_keys("Escape")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
