#!/usr/bin/env python3
"""End-to-end tests of the printer channel with the real binary in tmux: a
capture file, a FIFO whose reader goes away in the middle of a run, a FIFO
without a reader, a printer that takes nothing (time-out) and /dev/full."""
import os
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import TmuxSession  # noqa: E402

BOX = "PRINTER DOES NOT RESPOND -- (R)-Retry  (A)-Abort"
ENTRY = "ENTER/SCAN PRODUCT #:"
COUNT = "NUMBER OF LABELS TO PRINT:"
LONG_CODE = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-. $/+%ABCDEF"   # 49 characters

# Code 39 elements (1 wide) of the characters used below, from the standard's table.
CODE39 = {"*": "010010100", "1": "100100001", "2": "001100001", "3": "101100000"}


def size_one_run(code, count):
    """A size-1 run with an empty text line, byte for byte."""
    columns = bytearray()
    for ch in "*" + code + "*":
        for i, element in enumerate(CODE39[ch] + "0"):
            width = 3 if element == "1" else 1
            columns += b"\xff" * width if i % 2 == 0 else b"\x00" * (width + 1)
    label = bytearray(b"\x1b3\x1c  \r\n\x1b3\x16")
    for _ in range(5):
        label += bytes([27, 42, 1, len(columns) % 256, len(columns) // 256]) + columns + b"\r\n"
    label += b"\x1b3\x04 \r\n\x1b3J" + code.encode() + b"\r\n"
    return bytes(label) * count + b"\x1b2"


def start_run(t, code, count):
    """Title screen, main menu, option menus at their first items (size 1),
    the code, an empty text line and the count."""
    t.wait_for_text("Press Any Key")
    t.send_keys("x")
    t.wait_for_text("Create Labels")
    t.send_keys("Enter", "Enter", "Enter", "Enter")
    t.wait_for_text(ENTRY)
    t.send_text(code)
    t.send_keys("Enter")
    t.send_keys("Enter")
    t.wait_for_text(COUNT)
    t.send_text(str(count))
    t.send_keys("Enter")


def press_until(t, key, text, tries=10):
    """Presses the key until the text shows. The box throws away keys pressed
    before it appears; one that is drawn again looks the same as before."""
    for _ in range(tries):
        t.send_keys(key)
        try:
            return t.wait_for_text(text, timeout=1)
        except AssertionError:
            pass
    return t.wait_for_text(text, timeout=1)


class FifoReader:
    """Reads a FIFO on a thread: up to `limit` bytes, then closes it; with no
    limit until stopped and the FIFO holds nothing more."""

    def __init__(self, path, limit=None):
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.limit = limit
        self.data = bytearray()
        self.stopping = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.limit is None or len(self.data) < self.limit:
            try:
                want = 65536 if self.limit is None else min(65536, self.limit - len(self.data))
                chunk = os.read(self.fd, want)
            except BlockingIOError:
                chunk = None
            if not chunk:
                if self.stopping:
                    break
                time.sleep(0.002)
                continue
            self.data += chunk
        os.close(self.fd)

    def stop(self):
        self.stopping = True
        self.thread.join(30)
        return bytes(self.data)


def test_capture_file(failures):
    with TmuxSession() as t:
        start_run(t, "123", 2)
        t.wait_for_text(ENTRY)
        t.send_keys("Escape")
        t.wait_for_text("Create Labels")
        t.send_keys("q")
        t.wait_exit()
        with open(os.path.join(t.cwd, "LPT1.PRN"), "rb") as f:
            printed = f.read()
        if printed != size_one_run("123", 2):
            failures.append("capture file: %d bytes, not the two labels" % len(printed))


def test_fifo_reader_goes_away(failures):
    work = tempfile.mkdtemp(prefix="tavomire-fifo-")
    fifo = os.path.join(work, "printer")
    os.mkfifo(fifo)
    first = FifoReader(fifo, limit=300000)
    with TmuxSession(env={"TAVOMIRE_PRINTER": fifo}) as t:
        start_run(t, LONG_CODE, 999)
        t.wait_for_text(BOX, timeout=30)
        taken = first.stop()
        second = FifoReader(fifo)
        t.send_keys("r")
        t.wait_for_text_gone(BOX, timeout=30)
        t.wait_for_text(ENTRY, timeout=60)
        rest = second.stop()
        t.send_keys("Escape")
        t.wait_for_text("Create Labels")
        t.send_keys("q")
        t.wait_exit()
    os.unlink(fifo)
    os.rmdir(work)
    end = taken.find(b"\x1b3\x1c", 1)   # where the second label begins
    if end <= 0:
        failures.append("FIFO: the first reader got %d bytes, less than a label" % len(taken))
        return
    label = taken[:end]
    resumed = (len(rest) - 2) // len(label)
    if rest != label * resumed + b"\x1b2":
        failures.append("FIFO: after Retry %d bytes that are not whole labels and the closing command" % len(rest))
    elif not 1 <= resumed < 999 - len(taken) // len(label) + 1:
        failures.append("FIFO: %d labels after Retry, %d before" % (resumed, len(taken) // len(label)))


def test_fifo_without_reader_then_retry(failures):
    work = tempfile.mkdtemp(prefix="tavomire-fifo-")
    fifo = os.path.join(work, "printer")
    os.mkfifo(fifo)
    with TmuxSession(env={"TAVOMIRE_PRINTER": fifo}) as t:
        start_run(t, "123", 3)
        t.wait_for_text(BOX)
        reader = FifoReader(fifo)
        t.send_keys("Enter")   # any key but Escape and A retries
        t.wait_for_text_gone(BOX)
        t.wait_for_text(ENTRY)
        printed = reader.stop()
        t.send_keys("Escape")
        t.wait_for_text("Create Labels")
        t.send_keys("q")
        t.wait_exit()
    os.unlink(fifo)
    os.rmdir(work)
    if printed != size_one_run("123", 3):
        failures.append("FIFO without reader: after Retry %d bytes, not the three labels" % len(printed))


def test_printer_time_out(failures):
    work = tempfile.mkdtemp(prefix="tavomire-fifo-")
    fifo = os.path.join(work, "printer")
    os.mkfifo(fifo)
    idle = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)   # connected, but reads nothing
    try:
        with TmuxSession(env={"TAVOMIRE_PRINTER": fifo, "TAVOMIRE_PRINTER_TIMEOUT": "1"}) as t:
            start_run(t, LONG_CODE, 999)
            t.wait_for_text("DEVICE TIME OUT", timeout=30)
            status = t.wait_exit(timeout=30)
            if status == 0:
                failures.append("time-out: exit status 0")
            if "DEVICE TIME OUT" not in t.stderr():
                failures.append("time-out: the error lines are not on standard error")
    finally:
        os.close(idle)
        os.unlink(fifo)
        os.rmdir(work)


def test_dev_full(failures):
    with TmuxSession(env={"TAVOMIRE_PRINTER": "/dev/full"}) as t:
        start_run(t, "123", 1)
        t.wait_for_text(BOX)
        t.send_keys("r")   # it fails again: the box comes back, and looks the same
        press_until(t, "a", "Press Any Key")   # Abort: the program starts afresh
        if not t.running():
            failures.append("/dev/full: the program ended instead of starting afresh")
        t.send_keys("x")
        t.wait_for_text("Create Labels")
        t.send_keys("q")
        t.wait_exit()


def main():
    failures = []
    for case in (test_capture_file, test_fifo_reader_goes_away, test_fifo_without_reader_then_retry,
                 test_printer_time_out, test_dev_full):
        before = len(failures)
        try:
            case(failures)
        except AssertionError as e:
            failures.append("%s: %s" % (case.__name__, e))
        print("%s %s" % ("ok  " if len(failures) == before else "FAIL", case.__name__))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
