"""The display answers and the settings: TAVOMIRE_DISPLAY, NO_COLOR, a
terminal without colours; settings and locales that cannot be used stop the
program before it takes the screen, with one line and status 2."""
import unittest

from tmux_harness import HIGHLIGHT, MODE2_HIGHLIGHT, MONO_HIGHLIGHT, MONO_NORMAL, TmuxSession

MENU_ITEM = (10, 5, len("Create Labels"))   # highlighted when the menu opens
PLAIN_TEXT = (5, 15, len("Highlight your selection"))


class Display(unittest.TestCase):
    def menu(self, **options):
        t = TmuxSession(**options)
        t.start()
        self.addCleanup(t.close)
        return t, t.reach_main_menu()

    def test_mono_shows_the_highlight_in_reverse_video(self):
        for options in ({"env": {"TAVOMIRE_DISPLAY": "mono"}}, {"env": {"NO_COLOR": "1"}},
                        {"term": "vt100"}):
            with self.subTest(**options):
                t, screen = self.menu(**options)
                item = screen.cells(*MENU_ITEM)
                text = screen.cells(*PLAIN_TEXT)
                self.assertTrue(all(c.reverse for c in item), item)
                self.assertFalse(any(c.reverse for c in text), text)
                self.assertTrue(all(c.shows(MONO_HIGHLIGHT, "mono") for c in item), item)
                self.assertTrue(all(c.shows(MONO_NORMAL, "mono") for c in text), text)
                self.assertEqual(t.quit(), 0)

    def test_colour_wins_over_no_color_when_asked_for(self):
        t, screen = self.menu(env={"NO_COLOR": "1", "TAVOMIRE_DISPLAY": "colour"})
        self.assertTrue(all(c.shows(HIGHLIGHT, "sixteen") for c in screen.cells(*MENU_ITEM)))

    def test_mode2_highlights_on_red(self):
        t, screen = self.menu(env={"TAVOMIRE_DISPLAY": "mode2"})
        # The title screen's pen stays for the frame; the menu item is on red (4).
        self.assertTrue(all(c.shows(MODE2_HIGHLIGHT, "sixteen") for c in screen.cells(*MENU_ITEM)),
                        screen.cells(*MENU_ITEM))

    def test_settings_that_cannot_be_used_stop_before_the_screen(self):
        raster = {"TAVOMIRE_PRINTER_FORMAT": "raster"}
        for env, starts, words in (
                ({"TAVOMIRE_DISPLAY": "blue"}, "TAVOMIRE_DISPLAY=", "accepts"),
                ({"TAVOMIRE_PRINTER_TIMEOUT": "soon"}, "TAVOMIRE_PRINTER_TIMEOUT=", "accepts"),
                ({"TAVOMIRE_MEMORY_TOP": "640K"}, "TAVOMIRE_MEMORY_TOP=", "accepts"),
                # Rendered pages only to a printer that can be asked what pages it takes.
                (dict(raster, TAVOMIRE_PRINTER="socket://127.0.0.1:9"),
                 "TAVOMIRE_PRINTER_FORMAT=raster does not suit TAVOMIRE_PRINTER=socket://127.0.0.1:9:",
                 "rendered pages go only to cups:QUEUE and ipp:// printers"),
                (dict(raster, TAVOMIRE_PRINTER="/dev/null"), "TAVOMIRE_PRINTER_FORMAT=raster does not suit "
                 "TAVOMIRE_PRINTER=/dev/null:", "(auto or escp)"),
                (raster, "TAVOMIRE_PRINTER_FORMAT=raster does not suit the printer LPT1.PRN "
                 "(TAVOMIRE_PRINTER is not set)", "(auto or escp)")):
            with self.subTest(env=env), TmuxSession(env=env) as t:
                self.assertEqual(t.wait_exit(), 2)
                lines = t.stderr().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("tavomire: " + starts), lines)
                self.assertIn(words, lines[0])
                self.assertEqual(t.stty_after(), t.stty_before())
                self.assertFalse(t.cursor()["alternate"])

    def test_a_locale_without_utf8_is_named(self):
        with TmuxSession(lang="C") as t:
            self.assertEqual(t.wait_exit(), 2)
            lines = t.stderr().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertIn("UTF-8 locale", lines[0])
            self.assertEqual(t.stty_after(), t.stty_before())

    def test_an_unknown_terminal_type_is_named(self):
        with TmuxSession(term="no-such-terminal") as t:
            self.assertEqual(t.wait_exit(), 2)
            self.assertIn('"no-such-terminal"', t.stderr())


if __name__ == "__main__":
    unittest.main()
