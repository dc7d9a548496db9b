"""SIGTERM, SIGHUP and Ctrl+C in every kind of screen: the enlarge request,
the title screen, the main menu, an option menu, the entry screen with typed
fields, the label count, the illegal-character message, a run blocked on a
printer that takes nothing, the printer box, the error screen during its
three seconds, the missing-files screen, the product code prompt and the
record-not-found box. Each ends the program by that signal with the
terminal given back as it was."""
import os
import signal
import tempfile
import time
import unittest

import faults_support as f
from companion_files import COMPANION_FILES, make_companion_set, write_file
from tmux_harness import (ENLARGE, FILES_NOT_FOUND, ILLEGAL, NOT_FOUND_BOX, PALETTE_FOR_TERM, TITLE, TmuxSession,
                          stalled_fifo)

TERM = "tmux-256color"
PALETTE = PALETTE_FOR_TERM[TERM]


def writing_to(pid, path):
    """True when the process has the file open."""
    folder = "/proc/%d/fd" % pid
    try:
        return any(os.readlink(os.path.join(folder, fd)) == path for fd in os.listdir(folder))
    except OSError:
        return False


# Each scene: (name, prepare(work, shop) -> session settings, reach(t, work)).
def plain(work, shop):
    return {"env": {"TAVOMIRE_PRINTER": os.path.join(work, "p.prn")}}


def in_shop(work, shop):
    return {"cwd": shop, "env": {"TAVOMIRE_PRINTER": os.path.join(work, "p.prn")}}


def small(work, shop):
    return dict(plain(work, shop), width=60, height=20)


def blocked_printer(work, shop):
    path = os.path.join(work, "printer.fifo")
    return {"env": {"TAVOMIRE_PRINTER": path, "TAVOMIRE_PRINTER_TIMEOUT": "600"}, "reader": stalled_fifo(path)}


def paperless(work, shop):
    return {"env": {"TAVOMIRE_PRINTER": "/dev/full"}}


def bad_mark(work, shop):
    with open(os.path.join(shop, "PROCODE1.QAR"), "r+b") as image:
        image.write(b"\0")
    return in_shop(work, shop)


def in_empty_dir(work, shop):
    return plain(work, shop)   # the session's own empty folder: no companion files


def reach_blocked_run(t, work):
    t.start_run("123", 5, "1.95")
    deadline = time.monotonic() + 30
    while not writing_to(t.pid(), os.path.join(work, "printer.fifo")):
        if time.monotonic() > deadline:
            raise AssertionError("the printer was not opened")
        time.sleep(0.03)


def reach_not_found_box(t, work):
    t.reach_database_prompt()
    t.send_bytes(b"NOSUCH\r")
    t.wait_for_text(NOT_FOUND_BOX)


SCENES = [
    ("enlarge request", small, lambda t, w: t.wait_for_text(ENLARGE)),
    ("title screen", plain, lambda t, w: t.wait_for_text(TITLE)),
    ("main menu", plain, lambda t, w: t.reach_main_menu()),
    ("size menu", plain, lambda t, w: (t.reach_main_menu(), t.reach_size_menu())),
    ("entry screen", plain, lambda t, w: (t.reach_entry(), t.send_bytes(b"12\r1.9"),
                                          t.wait_for_cursor(lambda c: (c["row"], c["column"]) == (10, 29)))),
    ("label count", plain, lambda t, w: t.reach_count("123", "1.95")),
    ("illegal character", plain, lambda t, w: (t.start_run("1!3", 1), t.wait_for_text(ILLEGAL))),
    ("run blocked on the printer", blocked_printer, reach_blocked_run),
    ("printer box", paperless, lambda t, w: (t.start_run("123", 1), f.wait_box(t, PALETTE))),
    ("error screen", bad_mark, lambda t, w: (t.reach_main_menu(), t.run_option_menus("u"),
                                             t.wait_for_text("PROGRAM TERMINATING"))),
    ("missing-files screen", in_empty_dir, lambda t, w: (t.reach_main_menu(), t.run_option_menus("u"),
                                                         t.wait_for_text(FILES_NOT_FOUND))),
    ("product code prompt", in_shop, lambda t, w: t.reach_database_prompt()),
    ("record-not-found box", in_shop, reach_not_found_box),
]

ENDINGS = [("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP), ("Ctrl+C", signal.SIGINT)]


class SignalsInEveryScreen(unittest.TestCase):
    def test_every_screen_and_signal(self):
        shop_set = tempfile.TemporaryDirectory(prefix="tavomire-signals-set-")
        self.addCleanup(shop_set.cleanup)
        master = os.path.join(shop_set.name, "shop")
        make_companion_set(master)

        def case(prepare, reach, ending, sig):
            with tempfile.TemporaryDirectory(prefix="tavomire-signals-") as work:
                shop = os.path.join(work, "shop")
                os.mkdir(shop)
                for name in COMPANION_FILES:
                    with open(os.path.join(master, name), "rb") as src:
                        write_file(shop, name, src.read())
                settings = prepare(work, shop)
                reader = settings.pop("reader", None)
                try:
                    with TmuxSession(term=TERM, **settings) as t:
                        reach(t, work)
                        self.assertTrue(t.running())
                        if ending == "Ctrl+C":
                            t.send_keys("C-c")
                        else:
                            t.signal(sig)
                        self.assertEqual(t.wait_exit(timeout=30), 128 + sig)
                        self.assertEqual(t.not_restored(), [])
                finally:
                    if reader is not None:
                        os.close(reader)

        cases = [("%s, %s" % (scene, ending), (prepare, reach, ending, sig))
                 for scene, prepare, reach in SCENES for ending, sig in ENDINGS]
        f.run_cases(self, cases, case, workers=6)


if __name__ == "__main__":
    unittest.main()
