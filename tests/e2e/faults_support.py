"""What the fault scenarios (test_faults_*.py) share: checks of the error
screen, the printer box and the missing-files screen cell by cell, and a way
to run many cases at once. The program's texts and the way to each screen
(tmux_harness) and the companion files (companion_files) are defined once
there; their names are here as well, for the scripts that take them from this
module."""
import re

from companion_files import (COMPANION_FILES, PRODUCTS, assemble, make_companion_set,  # noqa: F401
                             memory_image, mkdb_tool, snapshot, write_file)
from tmux_harness import (ALERT, BOX_TEXT, COUNT, ENLARGE, ENTRY, FILES_NOT_FOUND, ILLEGAL, MENU,  # noqa: F401
                          NOT_FOUND_BOX, PROMPT, TITLE, TmuxSession)

MESSAGE_COLOURS = ALERT          # bright white on red

# The ways to each screen, called as f.reach_entry(t).
run_option_menus = TmuxSession.run_option_menus
reach_entry = TmuxSession.reach_entry
reach_database_prompt = TmuxSession.reach_database_prompt
reach_count = TmuxSession.reach_count
start_run = TmuxSession.start_run


# -- checks of whole screens ------------------------------------------------------

def error_screen_problems(screen, message, number):
    """How the screen differs from the error screen of that message and
    error number: rows 6, 8, 10 and 12 from column 12, every other cell blank."""
    problems = []
    expected = {
        6: "->   ->   ->   ->  " + message + "  <-   <-   <-   <-",
        8: "->   ->   ->   ->   Error #: %d - L  <-   <-   <-   <-" % number,
    }
    for row, text in expected.items():
        if screen.row_text(row) != " " * 11 + text + " " * (80 - 11 - len(text)):
            problems.append("row %d: %r" % (row, screen.row_text(row)))
    for row in (10, 12):
        if not re.fullmatch(r" {11}->   ->   ->   ->   ->  \d+  <-   <-   <-   <-   <- *", screen.row_text(row)):
            problems.append("row %d: %r" % (row, screen.row_text(row)))
    for row in range(1, 26):
        if row not in (6, 8, 10, 12) and screen.row_text(row).strip():
            problems.append("row %d not blank: %r" % (row, screen.row_text(row)))
    return problems


def wait_error_screen(t, message, number, timeout=30.0):
    """Waits for the complete error screen; returns it."""
    return t.wait_until(lambda s: not error_screen_problems(s, message, number),
                        "the error screen %r, error %d" % (message, number), timeout)


def look_up_into_error_5(t, code, timeout=60.0):
    """From the start: the database prompt and the code; the lookup ends the
    program on the error screen with error 5, status 1 and the terminal
    restored. Returns what the program wrote to standard error."""
    t.reach_database_prompt()
    t.send_bytes(code + b"\r")
    wait_error_screen(t, "PROGRAM TERMINATING", 5, timeout=timeout)
    status = t.wait_exit(timeout=30)
    if status != 1:
        raise AssertionError("exit status %d after error 5, not 1" % status)
    if t.not_restored():
        raise AssertionError("the terminal was not restored: %s" % t.not_restored())
    return t.stderr()


def box_problems(screen, palette):
    """How the screen differs from the printer box: rows 15 to 17, columns 12
    to 67, single lines, bright white on red; row 21 blank inside the frame."""
    problems = []
    rows = {15: "\u250c" + "\u2500" * 54 + "\u2510", 16: "\u2502" + BOX_TEXT + "\u2502",
            17: "\u2514" + "\u2500" * 54 + "\u2518"}
    for row, text in rows.items():
        if screen.text(row, 12, 56) != text:
            problems.append("row %d: %r" % (row, screen.text(row, 12, 56)))
        if not all(c.shows(MESSAGE_COLOURS, palette) for c in screen.cells(row, 12, 56)):
            problems.append("row %d is not bright white on red" % row)
    if screen.text(21, 2, 78) != " " * 78:
        problems.append("row 21: %r" % screen.text(21, 2, 78))
    return problems


def wait_box(t, palette, timeout=30.0):
    return t.wait_until(lambda s: not box_problems(s, palette), "the printer box", timeout)


def files_not_found_problems(screen, palette):
    """How the screen differs from the missing-files screen: the box of rows
    5 to 11, columns 15 to 64, its five lines, "Press Any Key" on row 14, all
    bright white on red, and nothing else."""
    inside = {6: "                FILES NOT FOUND!                ", 7: " " * 48,
              8: "    The Bar Code label printing program must be ",
              9: "located on the same disk and directory as your  ",
              10: "QARNO files to use the QARNO Database function. "}
    expected = {5: "\u250c" + "\u2500" * 48 + "\u2510", 11: "\u2514" + "\u2500" * 48 + "\u2518"}
    for row, text in inside.items():
        expected[row] = "\u2502" + text + "\u2502"
    problems = []
    for row in range(1, 26):
        line = screen.row_text(row)
        if row in expected:
            want = " " * 14 + expected[row] + " " * 16
            if line != want:
                problems.append("row %d: %r" % (row, line))
            elif not all(c.shows(MESSAGE_COLOURS, palette) for c in screen.cells(row, 15, 50)):
                problems.append("row %d is not bright white on red" % row)
        elif row == 14:
            if line != " " * 32 + "Press Any Key" + " " * 35:
                problems.append("row 14: %r" % line)
            elif not all(c.shows(MESSAGE_COLOURS, palette) for c in screen.cells(14, 33, 13)):
                problems.append("row 14 is not bright white on red")
        elif line.strip():
            problems.append("row %d not blank: %r" % (row, line))
    return problems


def run_cases(test, cases, run, workers=4):
    """Runs run(*arguments) for every (name, arguments) of cases, a few at a
    time, each in tmux servers of its own; a failure is reported as the
    test's sub-test of that name."""
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(max_workers=workers) as pool:
        futures = [(name, pool.submit(run, *arguments)) for name, arguments in cases]
        for name, future in futures:
            with test.subTest(case=name):
                future.result()
