"""Every way out gives the terminal back as it was: Ctrl+C, SIGTERM, SIGHUP
and SIGINT end the program by that signal with the line settings, the
alternate screen and the cursor restored."""
import signal
import unittest

from tmux_harness import TmuxSession


class Signals(unittest.TestCase):
    def check_restored(self, t, status):
        self.assertEqual(t.wait_exit(), status)
        self.assertIsNotNone(t.stty_before())
        self.assertEqual(t.stty_after(), t.stty_before())
        cursor = t.cursor()
        self.assertFalse(cursor["alternate"])
        self.assertTrue(cursor["visible"])

    def test_ctrl_c_at_the_menu(self):
        for term in ("screen", "xterm-256color"):
            with self.subTest(term=term), TmuxSession(term=term) as t:
                t.reach_main_menu()
                t.send_keys("C-c")
                self.check_restored(t, 128 + signal.SIGINT)

    def test_ctrl_c_with_the_cursor_shown_in_a_field(self):
        with TmuxSession(term="tmux-256color") as t:
            t.reach_entry()
            t.wait_for_cursor(lambda c: c["visible"], "the field cursor")
            t.send_text("12")
            t.send_keys("C-c")
            self.check_restored(t, 128 + signal.SIGINT)

    def test_signals(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name), TmuxSession(term="tmux-256color") as t:
                t.reach_main_menu()
                t.signal(sig)
                self.check_restored(t, 128 + sig)

    def test_sigterm_at_the_title_screen(self):
        with TmuxSession(term="screen") as t:
            t.wait_for_text("Press Any Key")
            t.signal(signal.SIGTERM)
            self.check_restored(t, 128 + signal.SIGTERM)


if __name__ == "__main__":
    unittest.main()
