"""Faults of the companion files, end to end: a missing index or routine file
gives the missing-files screen and a key starts the program afresh; a memory
image whose first byte is not 253 gives error 54, a truncated one error 62,
each on the full error screen before the program ends. Every time the
terminal is given back as it was and the companion files are unchanged."""
import os
import tempfile
import unittest

import faults_support as f
from companion_files import make_companion_set, memory_image, snapshot, write_file
from tmux_harness import PALETTE_FOR_TERM, TITLE, TmuxSession

TERM = "tmux-256color"
PALETTE = PALETTE_FOR_TERM[TERM]
IMAGE_FILES = ("PROCODE1.QAR", "PROCODE2.QAR", "PROCODE3.QAR", "SYS11.MCH", "SYS12.MCH")


class CompanionFileFaults(unittest.TestCase):
    def companion_set(self):
        work = tempfile.TemporaryDirectory(prefix="tavomire-faults-")
        self.addCleanup(work.cleanup)
        shop = os.path.join(work.name, "shop")
        make_companion_set(shop)
        return work.name, shop

    def test_a_missing_image_file_shows_the_missing_files_screen_and_a_key_restarts(self):
        def case(missing):
            work, shop = self.companion_set()
            os.remove(os.path.join(shop, missing))
            before = snapshot(shop)
            with TmuxSession(term=TERM, cwd=shop, env={"TAVOMIRE_PRINTER": os.path.join(work, "p.prn")}) as t:
                pid = t.pid()
                t.reach_main_menu()
                t.run_option_menus("u")
                t.wait_until(lambda s: not f.files_not_found_problems(s, PALETTE), "the missing-files screen")
                self.assertFalse(t.cursor()["visible"])
                t.send_keys("Down")                      # an extended key goes on as well
                t.wait_for_text(TITLE)
                self.assertEqual(t.pid(), pid)           # the same process, started afresh
                self.assertTrue(t.running())
                t.reach_main_menu()
                self.assertEqual(t.quit(), 0)
                self.assertEqual(t.not_restored(), [])
            self.assertEqual(snapshot(shop), before)
        f.run_cases(self, [(name, (name,)) for name in IMAGE_FILES], case)

    def check_error_end(self, spoil, number, expected_report):
        """Spoils the set, goes into the database flow and expects the error
        screen of `number` ("PROGRAM TERMINATING") and the end."""
        work, shop = self.companion_set()
        spoil(shop)
        before = snapshot(shop)
        with TmuxSession(term=TERM, cwd=shop, env={"TAVOMIRE_PRINTER": os.path.join(work, "p.prn")}) as t:
            t.reach_main_menu()
            t.run_option_menus("u")
            f.wait_error_screen(t, "PROGRAM TERMINATING", number)
            self.assertEqual(t.wait_exit(timeout=30), 1)
            self.assertEqual(t.not_restored(), [])
            report = t.stderr()
            self.assertIn("->   ->   ->   ->   Error #: %d - L  <-   <-   <-   <-" % number, report)
            self.assertIn(expected_report, report)
        self.assertEqual(snapshot(shop), before)
        self.assertFalse(os.path.exists(os.path.join(work, "p.prn")))

    def test_a_bad_mark_is_error_54(self):
        def spoil_with(name, mark):
            def spoil(shop):
                path = os.path.join(shop, name)
                with open(path, "r+b") as image:
                    image.write(bytes([mark]))
            return spoil
        cases = [("%s mark %d" % (name, mark), (spoil_with(name, mark), 54, name + ": not a memory-image file"))
                 for name, mark in (("PROCODE1.QAR", 0), ("PROCODE3.QAR", 252), ("SYS11.MCH", 254),
                                    ("SYS12.MCH", 0xFD ^ 0xFF))]
        f.run_cases(self, cases, self.check_error_end)

    def test_a_truncated_image_is_error_62(self):
        def truncate(name, size):
            def spoil(shop):
                os.truncate(os.path.join(shop, name), size)
            return spoil

        def short_routine(shop):   # a header that promises 200 bytes and 10 of them
            write_file(shop, "SYS12.MCH", memory_image(b"\xcb" * 10, length=200))
        cases = [("inside the header", (truncate("PROCODE2.QAR", 4), 62, "PROCODE2.QAR: the file ends inside its header")),
                 ("empty", (truncate("SYS11.MCH", 0), 62, "SYS11.MCH: the file ends inside its header")),
                 ("inside the index data", (truncate("PROCODE3.QAR", 7 + 63999), 62, "PROCODE3.QAR: the file ends before")),
                 ("inside the routine", (short_routine, 62, "SYS12.MCH: the file ends before its 200 bytes"))]
        f.run_cases(self, cases, self.check_error_end)


if __name__ == "__main__":
    unittest.main()
