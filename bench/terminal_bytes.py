#!/usr/bin/env python3
"""Bytes the label program sends to the terminal, on each terminal type the
end-to-end tests use: for one character typed into the product code field,
and for a full redraw of the whole 80 x 25 screen (after the terminal grew by
a column and shrank back) of the title screen and of the entry screen. The
real binary runs in tmux and every byte it writes is recorded.

Each full redraw is set beside tmux's own description of the same screen,
`tmux capture-pane -p -e -N` (every cell with its SGR changes; the goal is a
redraw within 1.1 times that), and the screen must look the same cell for cell.

    bench/terminal_bytes.py BUILD_DIR        prints one JSON object

The figures are printed, not checked."""
import json
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from tmux_harness import ENTRY, TERMS, TITLE, TmuxSession  # noqa: E402

QUIET = 0.3        # seconds without output that count as "done"


def settled_length(t, timeout=10.0):
    """The length of the recording once the program has stopped writing."""
    deadline = time.monotonic() + timeout
    length, since = len(t.recorded_output()), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.02)
        now = len(t.recorded_output())
        if now != length:
            length, since = now, time.monotonic()
        elif time.monotonic() - since >= QUIET:
            return length
    raise RuntimeError("the program did not stop writing")


def look(cell):
    """What a cell shows: a blank shows its background only."""
    if cell.char == " " and not (cell.reverse or cell.underline):
        return (" ", cell.bg)
    return (cell.char, cell.underline) + tuple(sorted(cell.style().items()))


def looks_same(a, b):
    return [[look(c) for c in row] for row in a.rows] == [[look(c) for c in row] for row in b.rows]


def full_redraw(t, text, times=3):
    """Median bytes of a full redraw at 80 x 25, tmux's description of the
    screen, and whether every redraw gave back the same cells."""
    settled_length(t)
    before = t.capture()
    description = len(t._tmux("capture-pane", "-p", "-e", "-N", "-t", t.target).encode())
    sizes, same = [], True
    for _ in range(times):
        t.resize(81, 25)
        t.wait_for_text(text)
        start = settled_length(t)
        t.resize(80, 25)
        t.wait_for_text(text)
        sizes.append(settled_length(t) - start)
        same = same and looks_same(t.capture(), before)
    redraw = statistics.median(sizes)
    return {"redraw_bytes": redraw, "description_bytes": description,
            "ratio": round(redraw / description, 3), "cells_unchanged": same}


def measure(binary, term):
    with TmuxSession(binary=binary, term=term, record=True,
                     env={"TAVOMIRE_PRINTER": "/dev/null"}) as t:
        t.wait_for_text(TITLE)
        title = full_redraw(t, TITLE)
        t.reach_main_menu()
        t.reach_label_entry()
        typed = []
        for i, ch in enumerate("A1B2C3D4E5"):
            start = settled_length(t)
            t.send_text(ch)
            t.wait_for_cursor(lambda c: c["column"] == 27 + i, "the cursor after %r" % ch)
            typed.append(settled_length(t) - start)
        entry = full_redraw(t, ENTRY)
        t.send_keys("C-c")
        t.wait_exit()
    return {"typed_character_bytes": statistics.median(typed), "title_screen": title, "entry_screen": entry}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    binary = os.path.abspath(os.path.join(build, "tavomire"))
    print(json.dumps({term: measure(binary, term) for term in TERMS}))


if __name__ == "__main__":
    main()
