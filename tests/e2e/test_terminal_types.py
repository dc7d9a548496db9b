"""Terminal types the screen must adapt to or refuse: a terminal without
colours shows the highlights of a colour display answer in reverse video; a
terminal that cannot place the cursor is refused before the screen is taken,
with one line and status 2."""
import os
import shutil
import subprocess
import tempfile
import unittest

from test_terminal_display import MENU_ITEM, PLAIN_TEXT
from tmux_harness import TmuxSession


class TerminalTypes(unittest.TestCase):
    def test_a_colour_answer_on_a_terminal_without_colours_highlights_in_reverse_video(self):
        for display in ("colour", "mode2"):
            with self.subTest(display=display), TmuxSession(term="vt100", env={"TAVOMIRE_DISPLAY": display}) as t:
                screen = t.reach_main_menu()
                item = screen.cells(*MENU_ITEM)
                text = screen.cells(*PLAIN_TEXT)
                self.assertTrue(all(c.reverse for c in item), item)
                self.assertFalse(any(c.reverse for c in text), text)
                self.assertEqual({(c.fg, c.bg) for c in item + text}, {(None, None)})
                t.send_keys("Right")      # the highlight moves on: still reverse video, the old item plain
                moved = t.wait_until(lambda s: all(c.reverse for c in s.cells(10, 26, 8)), "the highlight moved")
                self.assertFalse(any(c.reverse for c in moved.cells(*MENU_ITEM)))
                self.assertEqual(t.quit(), 0)

    def test_a_terminal_that_cannot_place_the_cursor_is_refused(self):
        terminfo = tempfile.mkdtemp(prefix="tavomire-terminfo-")
        self.addCleanup(shutil.rmtree, terminfo, True)
        source = os.path.join(terminfo, "nocup.src")
        with open(source, "w") as f:
            f.write("nocup|a terminal without cursor addressing,\n\tcup@, use=xterm-256color,\n")
        subprocess.run(["tic", "-x", "-o", terminfo, source], check=True, capture_output=True)
        for term, env in (("dumb", {}), ("nocup", {"TERMINFO": terminfo})):
            with self.subTest(term=term), TmuxSession(term=term, env=env) as t:
                self.assertEqual(t.wait_exit(), 2)
                lines = t.stderr().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn('"%s"' % term, lines[0])
                self.assertIn("cannot place the cursor", lines[0])
                self.assertEqual(t.not_restored(), [])


if __name__ == "__main__":
    unittest.main()
