"""A resize in the middle of the entry screen keeps what was typed: after the
terminal shrinks below 80 x 25 (the enlarge request) and grows again, or grows
at once, the screen is cell for cell what it was, the cursor where it was,
and the typing goes on into the same fields up to the printed label."""
import os
import tempfile
import unittest

from printer_bytes import read_printed
from tmux_harness import COUNT, ENTRY, TmuxSession


class ResizeInTheEntryScreen(unittest.TestCase):
    def check(self, sizes):
        with tempfile.TemporaryDirectory(prefix="tavomire-resize-") as work:
            capture = os.path.join(work, "labels.prn")
            with TmuxSession(term="tmux-256color", env={"TAVOMIRE_PRINTER": capture}) as t:
                t.reach_entry()
                t.send_bytes(b"12\r1.9")
                t.wait_for_cursor(lambda c: c["visible"] and (c["row"], c["column"]) == (10, 29), "the cursor")
                before = t.capture()
                self.assertEqual(before.text(8, 26, 3), "12 ")
                for width, height in sizes:
                    t.resize(width, height)
                    if width < 80 or height < 25:
                        t.wait_for_text("(now %d x %d)" % (width, height))
                after = t.wait_until(lambda s: s.contains(ENTRY), "the entry screen again")
                for row in range(1, 26):
                    self.assertEqual(after.row_text(row)[:80], before.row_text(row), "row %d" % row)
                    self.assertEqual([c.style() for c in after.cells(row, 1, 80)],
                                     [c.style() for c in before.cells(row, 1, 80)], "row %d" % row)
                t.wait_for_cursor(lambda c: c["visible"] and (c["row"], c["column"]) == (10, 29),
                                  "the cursor where it was")
                t.send_bytes(b"5\r")
                t.wait_for_text(COUNT)
                t.type_count(1)
                t.wait_until(lambda s: s.contains(ENTRY) and not s.contains(COUNT), "the empty entry screen")
                t.back_to_main_menu()
                self.assertEqual(t.quit(), 0)
                self.assertEqual(t.not_restored(), [])
            data = read_printed(capture)
            self.assertTrue(data.startswith(b"\x1b3\x1c1.95\r\n"), data[:20])
            self.assertIn(b"\x1b3J12\r\n", data)

    def test_too_small_and_back(self):
        self.check([(70, 20), (80, 25)])

    def test_larger_at_once(self):
        self.check([(100, 30)])


if __name__ == "__main__":
    unittest.main()
