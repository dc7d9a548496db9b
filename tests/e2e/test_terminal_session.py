"""The program in tmux under three terminal types: title screen, a key, the
main menu with its colours and keys, Quit/DOS; the terminal as it was."""
import unittest

from tmux_harness import BLINKING, HIGHLIGHT, NORMAL, PALETTE_FOR_TERM, TERMS, TITLE, TmuxSession

# Main menu: yellow (14) on blue (1), the highlighted item on magenta (5).
ITEMS = {"Create Labels": (10, 5), "Use QARNO Database to Create Labels": (10, 26), "Quit/DOS": (10, 69)}


def highlighted(screen, palette):
    """The menu items shown in the highlight colours."""
    return [name for name, (row, column) in ITEMS.items()
            if all(c.shows(HIGHLIGHT, palette) for c in screen.cells(row, column, len(name)))]


class Session(unittest.TestCase):
    def test_title_menu_and_quit(self):
        for term in TERMS:
            with self.subTest(term=term), TmuxSession(term=term) as t:
                palette = PALETTE_FOR_TERM[term]
                title = t.wait_for_text(TITLE)
                self.assertTrue(title.contains("D I Z O V I Z E"))
                self.assertTrue(t.cursor()["alternate"])

                menu = t.reach_main_menu()
                self.assertEqual(menu.text(1, 1, 3), "\u2554\u2550\u2550")
                self.assertEqual(menu.cell(25, 80).char, "\u255d")   # the last cell is drawn, nothing scrolled
                self.assertEqual(menu.text(3, 18, 5), "\u2502\u2502\u258c\u258c\u2502")
                self.assertTrue(menu.cell(1, 1).shows(NORMAL, palette), menu.cell(1, 1))
                self.assertTrue(menu.cell(10, 20).shows(NORMAL, palette), menu.cell(10, 20))
                self.assertEqual(highlighted(menu, palette), ["Create Labels"])
                self.assertFalse(t.cursor()["visible"])

                for key, expected in (("Right", "Use QARNO Database to Create Labels"), ("M-d", "Quit/DOS"),
                                      ("Space", "Create Labels"), ("Left", "Quit/DOS")):
                    t.send_keys(key)
                    t.wait_until(lambda s: highlighted(s, palette) == [expected], "%s after %s" % (expected, key))

                t.send_keys("Enter")   # on Quit/DOS
                self.assertEqual(t.wait_exit(), 0)
                self.assertEqual(t.stty_after(), t.stty_before())
                cursor = t.cursor()
                self.assertFalse(cursor["alternate"])
                self.assertTrue(cursor["visible"])
                self.assertEqual(t.stderr(), "")

    def test_only_changed_cells_are_sent(self):
        with TmuxSession(term="tmux-256color") as t:
            palette = PALETTE_FOR_TERM["tmux-256color"]
            t.reach_main_menu()
            t.record_output()
            t.send_keys("Right")
            t.wait_until(lambda s: highlighted(s, palette) == ["Use QARNO Database to Create Labels"], "the move")
            sent = t.wait_for_output(lambda out: b"Use QARNO Database" in out, "the redrawn item")
            # Two items of 48 characters change colour; the whole screen is 2000 cells.
            self.assertLess(len(sent), 400, sent)
            self.assertEqual(t.quit(), 0)

    def test_the_count_box_blinks(self):
        for term in TERMS:
            with self.subTest(term=term), TmuxSession(term=term) as t:
                palette = PALETTE_FOR_TERM[term]
                screen = t.reach_count("123")
                box = screen.cells(12, 34, 5) + [screen.cell(13, 34), screen.cell(13, 38)] + screen.cells(14, 34, 5)
                self.assertEqual("".join(c.char for c in box), "╔═══╗║║"
                                 "╚═══╝")
                self.assertTrue(all(c.shows(BLINKING, palette) for c in box), box)
                self.assertFalse(screen.cell(12, 33).blink)
                t.send_keys("C-c")
                t.wait_exit()

    def test_each_alert_rings_the_bell_once(self):
        with TmuxSession(term="tmux-256color") as t:
            t.reach_count("123")
            t.record_output()
            # The field takes three digits; each of the three after them is an
            # alert of two tones. Backspace then shows that all were handled.
            t.send_text("123456")
            t.send_keys("BSpace")
            t.wait_until(lambda s: s.text(13, 35, 3) == " 12", "the count field at 12")
            self.assertEqual(t.recorded_output().count(b"\x07"), 3)
            t.send_keys("C-c")
            t.wait_exit()

    def test_cursor_shape_where_the_terminal_has_one(self):
        # tmux cannot report the shape; what was sent to it tells. The entry
        # field's cursor (scan lines 6-7) is a blinking underline, DECSCUSR 3,
        # and the way out resets it with the entry's Se, then clears the
        # screen and leaves the alternate one.
        for term, has_shape in (("tmux-256color", True), ("screen", False)):
            with self.subTest(term=term), TmuxSession(term=term, record=True) as t:
                t.reach_entry()
                t.wait_for_cursor(lambda c: c["visible"], "the field cursor")
                t.send_keys("C-c")
                t.wait_exit()
                sent = t.wait_for_output(lambda out: out.endswith(b"\x1b[?1049l"), "the way out")
                self.assertEqual(sent.count(b"\x1b[3 q"), 1 if has_shape else 0)
                way_out = sent[sent.rfind(b"\x18"):]   # the restore bytes begin with CAN
                self.assertEqual(b"\x1b[2 q" in way_out, has_shape, way_out)
                self.assertTrue(way_out.endswith(b"\x1b[H\x1b[J\x1b[?1049l"), way_out)   # cleared, then left

    def test_escape_alone_reaches_the_program(self):
        # Escape moves the highlight to Quit/DOS, a second one ends the program.
        with TmuxSession(term="xterm-256color") as t:
            palette = PALETTE_FOR_TERM["xterm-256color"]
            t.reach_main_menu()
            t.send_keys("Escape")
            t.wait_until(lambda s: highlighted(s, palette) == ["Quit/DOS"], "Quit/DOS after Escape")
            t.send_keys("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_an_idle_program_uses_no_cpu(self):
        import time
        with TmuxSession() as t:
            t.reach_main_menu()
            before = t.cpu_ticks()
            time.sleep(1.0)
            # A program polling in a loop would use about 100 ticks a second.
            self.assertLess(t.cpu_ticks() - before, 10)
            self.assertEqual(t.quit(), 0)


if __name__ == "__main__":
    unittest.main()
