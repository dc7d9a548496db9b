#!/usr/bin/env python3
"""Memory of the real label program in tmux: the resident set (VmRSS) at the
main menu (the goal: under 8 MiB); the peak resident set (VmHWM) after a
typical keyboard run (code 123, text 1.95, 2 labels), after a 999-label run
of a 49-character code at size 5 (about 19 MB of printer bytes), and after a
database run on the sample set (a lookup through the three index files, 2
labels; the goal for these: 16 MiB or less), with the peak of the search
helper in that run beside it.

    bench/session_memory.py BUILD_DIR        prints one JSON object

The figures are printed, not checked."""
import json
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from tmux_harness import TmuxSession  # noqa: E402

ENTRY = "ENTER/SCAN PRODUCT #:"
PROMPT = "ENTER OR SCAN PRODUCT CODE:"
COUNT = "NUMBER OF LABELS TO PRINT:"
LONG_CODE = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-. $/+%ABCDEF"


def status_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError("no " + field)


def peak_kib(t):
    return status_kib(t.pid(), "VmHWM")


def main_menu_kib(binary):
    with TmuxSession(binary=binary, env={"TAVOMIRE_PRINTER": "/dev/null"}) as t:
        t.reach_main_menu()
        resident = status_kib(t.pid(), "VmRSS")
        t.send_keys("q")
        t.wait_exit()
        return resident


def option_menus(t, first_key, size_key):
    t.send_keys(first_key)
    for menu, key in (("Print Descriptions on Labels", "Enter"), ("Print Prices on Labels", "Enter"),
                      ("Bar Code Size:", size_key)):
        t.wait_for_text(menu)
        t.send_keys(key)


def keyboard_run(binary, code, text, count, size_key, timeout):
    with TmuxSession(binary=binary, env={"TAVOMIRE_PRINTER": "/dev/null"}) as t:
        t.reach_main_menu()
        option_menus(t, "Enter", size_key)
        t.wait_for_text(ENTRY)
        t.send_bytes(code.encode() + b"\r" + text.encode() + b"\r")
        t.wait_for_text(COUNT)
        t.type_count(count)
        t.wait_until(lambda s: s.contains(ENTRY) and not s.contains(COUNT), "the empty entry screen", timeout)
        peak = peak_kib(t)
        t.send_keys("C-c")
        t.wait_exit()
        return peak


def database_run(binary, sample_set):
    with tempfile.TemporaryDirectory(prefix="tavomire-memory-") as work:
        shop = os.path.join(work, "shop")
        shutil.copytree(sample_set, shop)
        with TmuxSession(binary=binary, cwd=shop, env={"TAVOMIRE_PRINTER": "/dev/null"}) as t:
            t.reach_main_menu()
            option_menus(t, "u", "Enter")
            t.wait_for_text(PROMPT)
            t.send_bytes(b"WIDGET-7\r")
            t.wait_for_text(COUNT)
            t.type_count(2)
            t.wait_until(lambda s: s.contains(PROMPT) and not s.contains(COUNT), "the empty prompt")
            t.send_bytes(b"NOSUCHCODE\r")    # a lookup through every slot
            t.wait_for_text("RECORD DOES NOT EXIST")
            peak = peak_kib(t)
            with open("/proc/%d/task/%d/children" % (t.pid(), t.pid())) as listed:
                helper_peak = sum(status_kib(int(child), "VmHWM") for child in listed.read().split())
            t.send_keys("C-c")
            t.wait_exit()
            return peak, helper_peak


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    binary = os.path.join(build, "tavomire")
    database_kib, helper_kib = database_run(binary, os.path.join(build, "examples", "qarno"))
    print(json.dumps({
        "main_menu_rss_kib": main_menu_kib(binary),
        "keyboard_run_kib": keyboard_run(binary, "123", "1.95", 2, "Enter", 10),
        "run_999_labels_size_5_kib": keyboard_run(binary, LONG_CODE, "DESCRIPTION   12.95", 999, "5", 120),
        "database_run_kib": database_kib,
        "database_run_helper_kib": helper_kib,
    }))


if __name__ == "__main__":
    main()
