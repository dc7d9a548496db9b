#!/usr/bin/env python3
"""The README's database recipe, replayed keystroke for keystroke as README.md
itself writes it, so that the documentation cannot drift from the program:
its command line is followed (the sample set of the build, the program it
names, no settings), each key is sent once the screen has answered the one
before, and the capture file must hold the labels the README promises."""
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import TmuxSession, find_binary  # noqa: E402

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
KEY_NAMES = ("Space", "Enter", "Escape")


def recipe():
    """The set directory below the build, the program's path from there, and the keys."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    section = text[text.index("## Database flow"):]
    command = re.search(r"^make build && cd build/(\S+) && (\S+)$", section, re.M)
    keys = re.search(r"^Keys, one after the other: (.*?) to end\.", section, re.M | re.S)
    promise = re.search(r"to end\. (Two labels of WIDGET .*? are appended to `build/\S+/LPT1\.PRN`)", section, re.S)
    if not (command and keys and promise):
        raise AssertionError("README.md has no database recipe in the form this test reads")
    return command.group(1), command.group(2), re.findall(r"`([^`]+)`", keys.group(1)), promise.group(1)


def build_dir():
    return os.environ.get("TAVOMIRE_BUILD_DIR") or os.path.dirname(find_binary())


class ReadmeRecipe(unittest.TestCase):
    def test_the_database_recipe_prints_what_the_readme_says(self):
        set_dir, program, keys, promise = recipe()
        self.assertIn("three", promise)
        self.assertIn("$19.95", promise)
        binary = os.path.normpath(os.path.join(build_dir(), set_dir, program))
        self.assertTrue(os.access(binary, os.X_OK), "the recipe's program %s is not there" % binary)
        work = tempfile.mkdtemp(prefix="tavomire-readme-")
        self.addCleanup(shutil.rmtree, work, True)
        shop = os.path.join(work, "qarno")
        shutil.copytree(os.path.join(build_dir(), set_dir), shop)
        capture = os.path.join(shop, "LPT1.PRN")
        if os.path.exists(capture):
            os.remove(capture)

        with TmuxSession(binary=binary, cwd=shop) as t:
            screen = t.wait_until(lambda s: s.row_text(1).strip() or s.row_text(5).strip(), "the first screen")
            for key in keys:
                before = screen
                if key in KEY_NAMES:
                    t.send_keys(key)
                else:
                    t.send_text(key)
                if key == keys[-1]:
                    break
                screen = t.wait_until(lambda s: not s.same_as(before), "the screen to answer %r" % key)
            self.assertEqual(t.wait_exit(), 0)

        with open(capture, "rb") as f:
            printed = f.read()
        text_line = b"\x1b3\x1c" + b"WIDGET".ljust(25) + b"   $19.95\r\n"
        self.assertEqual(printed.count(text_line), 2, printed[:200])
        self.assertEqual(printed.count(b"\x1b3\x1c"), 2)
        self.assertIn(b"\x1b3JWIDGET-7\r\n", printed)


if __name__ == "__main__":
    unittest.main()
