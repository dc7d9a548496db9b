"""Keys through the terminal, under three terminal types, on the label entry
screen: its field editor moves the cursor for Home, End and the arrows, so the
escape sequences of each terminal type can be seen to arrive as those keys.
Keys the editor ignores must leave no trace (no stray "[5~" in a field)."""
import unittest

from tmux_harness import TERMS, TmuxSession

PRODUCT_ROW, TEXT_ROW, FIRST, LAST = 8, 10, 26, 75


class Keys(unittest.TestCase):
    def test_keys_of_the_field_editor(self):
        for term in TERMS:
            with self.subTest(term=term), TmuxSession(term=term) as t:
                t.reach_entry()

                def at(row, column, after):
                    t.wait_for_cursor(lambda c: c["visible"] and (c["row"], c["column"]) == (row, column),
                                      "the cursor at %d,%d after %s" % (row, column, after))

                def field(row):
                    return t.capture().text(row, FIRST, LAST - FIRST + 1).rstrip()

                at(PRODUCT_ROW, FIRST, "the entry screen")
                t.send_text("ab1")
                t.wait_until(lambda s: s.text(PRODUCT_ROW, FIRST, 3) == "AB1", "AB1 typed")
                at(PRODUCT_ROW, FIRST + 3, "typing")

                for key, column in (("End", LAST), ("Left", LAST - 1), ("Right", LAST), ("Home", FIRST)):
                    t.send_keys(key)
                    at(PRODUCT_ROW, column, key)

                t.send_keys("DC")   # Del writes a blank and moves on
                t.wait_until(lambda s: s.text(PRODUCT_ROW, FIRST, 3) == " B1", "Del")
                at(PRODUCT_ROW, FIRST + 1, "Del")
                t.send_keys("BSpace")
                at(PRODUCT_ROW, FIRST, "Backspace")
                t.send_keys("Down")
                at(TEXT_ROW, FIRST, "Down")
                t.send_keys("Up")
                at(PRODUCT_ROW, FIRST, "Up")
                t.send_keys("Enter")   # from the product field to the text field
                at(TEXT_ROW, FIRST, "Enter")

                # Characters of the code page typed in UTF-8 come back as themselves.
                t.send_text("\u00e9\u00bd\u00df")
                t.wait_until(lambda s: s.text(TEXT_ROW, FIRST, 3) == "\u00e9\u00bd\u00df", "typed accents")
                at(TEXT_ROW, FIRST + 3, "typed accents")

                # Keys the editor has no use for change nothing.
                ignored = ["PPage", "NPage", "IC", "M-d"] + ["F%d" % n for n in range(1, 11)]
                t.send_keys(*ignored)
                t.send_text("z")   # a marker after them, so that they have all arrived
                t.wait_until(lambda s: s.text(TEXT_ROW, FIRST, 4) == "\u00e9\u00bd\u00dfz", "the marker")
                self.assertEqual(field(PRODUCT_ROW), " B1")
                self.assertEqual(field(TEXT_ROW), "\u00e9\u00bd\u00dfz")

                # Escape alone: the fields are blanked; again on the empty field: the menu.
                t.send_keys("Escape")
                t.wait_until(lambda s: s.text(PRODUCT_ROW, FIRST, 3) == "   ", "the fields blanked")
                at(PRODUCT_ROW, FIRST, "Escape")
                t.back_to_main_menu()
                self.assertEqual(t.quit(), 0)


if __name__ == "__main__":
    unittest.main()
