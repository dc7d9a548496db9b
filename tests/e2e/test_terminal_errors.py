"""The fatal way out and the restart: after the error screen the program
ends with a non-zero status, the terminal restored and the screen's lines on
standard error; a restart runs the program afresh in the same process."""
import os
import shutil
import tempfile
import unittest

from tmux_harness import FILES_NOT_FOUND, TITLE, TmuxSession, find_binary, stalled_fifo


class Errors(unittest.TestCase):
    def test_printer_time_out_ends_after_the_error_screen(self):
        with TmuxSession(term="tmux-256color", env={"TAVOMIRE_PRINTER": "printer.fifo",
                                                    "TAVOMIRE_PRINTER_TIMEOUT": "0.5"}) as t:
            reader = stalled_fifo(os.path.join(t.cwd, "printer.fifo"))
            self.addCleanup(os.close, reader)
            t.reach_count("123", "1.95")
            t.send_keys("Enter")
            screen = t.wait_for_text("DEVICE TIME OUT")
            self.assertTrue(screen.contains("Error #: 24 - L"))
            self.assertEqual(t.wait_exit(), 1)
            self.assertEqual(t.stty_after(), t.stty_before())
            self.assertFalse(t.cursor()["alternate"])
            report = t.stderr()
            self.assertIn("->   ->   ->   ->  DEVICE TIME OUT  <-   <-   <-   <-", report)
            self.assertIn("Error #: 24 - L", report)

    def reach_files_not_found(self, t):
        t.reach_main_menu()
        t.send_keys("Right")            # the database item, chosen with Enter
        t.run_option_menus("Enter")
        t.wait_for_text(FILES_NOT_FOUND)

    def test_files_not_found_restarts_the_program(self):
        with TmuxSession(term="xterm-256color") as t:
            pid = t.pid()
            self.reach_files_not_found(t)
            t.send_keys("x")
            t.wait_for_text(TITLE)                  # the title screen of a fresh start
            self.assertEqual(t.pid(), pid)
            self.assertTrue(t.running())
            t.reach_main_menu()
            self.assertEqual(t.quit(), 0)
            self.assertEqual(t.stty_after(), t.stty_before())

    def test_a_restart_that_cannot_run_takes_the_terminal_back(self):
        # A copy of the binary that loses its execute permission while it runs.
        folder = tempfile.mkdtemp(prefix="tavomire-copy-")
        self.addCleanup(shutil.rmtree, folder, True)
        copy = os.path.join(folder, "tavomire")
        shutil.copy2(find_binary(), copy)
        with TmuxSession(binary=copy, term="screen") as t:
            self.reach_files_not_found(t)
            os.chmod(copy, 0o644)
            t.send_keys("x")
            screen = t.wait_for_text("The restart failed")
            self.assertTrue(screen.contains(FILES_NOT_FOUND))
            self.assertTrue(t.cursor()["alternate"])
            t.send_keys("Escape")
            self.assertNotEqual(t.wait_exit(), 0)
            self.assertEqual(t.stty_after(), t.stty_before())
            self.assertFalse(t.cursor()["alternate"])
            self.assertIn("could not be restarted", t.stderr())


if __name__ == "__main__":
    unittest.main()
