#!/usr/bin/env python3
"""Bytes the label program sends to the terminal: for one character typed
into the product code field, and for a full redraw (the whole 80 x 25 screen
after a resize). The real binary runs in tmux (xterm-256color) and every byte
it writes is recorded.

    bench/terminal_bytes.py BUILD_DIR        prints one JSON object

The figures are printed, not checked."""
import json
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from tmux_harness import TmuxSession  # noqa: E402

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


def measure(binary, term="xterm-256color"):
    with TmuxSession(binary=binary, term=term, record=True,
                     env={"TAVOMIRE_PRINTER": "/dev/null"}) as t:
        t.reach_main_menu()
        t.reach_label_entry()
        typed = []
        for i, ch in enumerate("A1B2C3D4E5"):
            start = settled_length(t)
            t.send_text(ch)
            t.wait_for_cursor(lambda c: c["column"] == 27 + i, "the cursor after %r" % ch)
            typed.append(settled_length(t) - start)
        redraws = []
        for width in (81, 80, 81, 80, 81):
            start = settled_length(t)
            t.resize(width, 25)
            t.wait_for_text("ENTER/SCAN PRODUCT #:")
            redraws.append(settled_length(t) - start)
        t.send_keys("C-c")
        t.wait_exit()
    return {"term": term, "typed_character_bytes": statistics.median(typed),
            "full_redraw_bytes": statistics.median(redraws)}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    print(json.dumps(measure(os.path.abspath(os.path.join(build, "tavomire")))))


if __name__ == "__main__":
    main()
