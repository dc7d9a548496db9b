"""A terminal smaller than 80 x 25 gets a one-line request to grow; the
program carries on once it has grown, and every resize redraws the screen."""
import unittest

from tmux_harness import ENLARGE as REQUEST, MENU, TITLE, TmuxSession

REMEDIES = ("Start the terminal with 25 rows (for example xterm -geometry 80x25 or gnome-terminal --geometry=80x25) "
            "or resize its window; inside tmux, turn its status line off (tmux set status off) or use 26 rows. "
            "Ctrl+C or Escape quits.")


class Resize(unittest.TestCase):
    def test_a_small_terminal_is_asked_to_grow(self):
        with TmuxSession(width=60, height=20, term="xterm-256color") as t:
            screen = t.wait_for_text(REQUEST)
            self.assertEqual(screen.find(REQUEST), (1, 1))
            self.assertIn("(now 60 x 20)", screen.row_text(1))
            lines = [line.strip() for line in screen.lines()[1:]]
            wrapped = lines.index("") if "" in lines else len(lines)
            self.assertEqual(" ".join(lines[:wrapped]), REMEDIES)   # word-wrapped below it
            self.assertTrue(all(len(line) <= 60 for line in lines[:wrapped]))
            self.assertEqual(lines[wrapped:], [""] * (19 - wrapped))
            self.assertFalse(t.cursor()["visible"])

            t.send_keys("x")   # typed at the request: dropped, the title screen stays
            t.resize(80, 25)
            t.wait_for_text(TITLE)
            t.send_keys("x")
            t.wait_for_text(MENU)
            self.assertEqual(t.quit(), 0)
            self.assertEqual(t.stty_after(), t.stty_before())

    def test_every_resize_redraws_the_whole_screen(self):
        with TmuxSession(term="tmux-256color") as t:
            before = t.reach_main_menu()
            t.resize(79, 25)
            t.wait_for_text("(now 79 x 25)")
            t.resize(80, 24)
            t.wait_for_text("(now 80 x 24)")
            t.resize(100, 30)
            after = t.wait_for_text(MENU)
            for row in range(1, 26):
                self.assertEqual(after.row_text(row)[:80], before.row_text(row), "row %d" % row)
                self.assertEqual([c.style() for c in after.cells(row, 1, 80)],
                                 [c.style() for c in before.cells(row, 1, 80)], "row %d" % row)
            self.assertEqual(after.row_text(1)[80:].strip(), "")
            t.send_keys("Right")   # still the same program, still answering
            t.wait_until(lambda s: s.cell(10, 26).style() == before.cell(10, 5).style(), "the highlight moved")
            self.assertEqual(t.quit(), 0)


if __name__ == "__main__":
    unittest.main()
