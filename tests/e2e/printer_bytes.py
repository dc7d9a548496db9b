"""The printer's side of the end-to-end tests: the bytes a label run must
produce, built from the Code 39 standard's patterns and the element widths of
each bar code size as the size menu lists them (not from the program); the
capture file read as it fills; a printer on a FIFO read by a thread.

    from printer_bytes import label_run, read_printed
    expected = label_run("123", "1.95", count=2)     # two labels and ESC 2
    expected = text_only_run("123", count=2)        # ESC 2 and two labels without bar codes
    self.assertEqual(read_printed(capture, len(expected)), expected)
"""
import fcntl
import os
import threading
import time

# Code 39 as ISO/IEC 16388 publishes it: for each character its five bars
# B1..B5 and four spaces S1..S4, "1" wide and "0" narrow.
CODE39 = {
    "1": ("10001", "0100"), "2": ("01001", "0100"), "3": ("11000", "0100"), "4": ("00101", "0100"),
    "5": ("10100", "0100"), "6": ("01100", "0100"), "7": ("00011", "0100"), "8": ("10010", "0100"),
    "9": ("01010", "0100"), "0": ("00110", "0100"),
    "A": ("10001", "0010"), "B": ("01001", "0010"), "C": ("11000", "0010"), "D": ("00101", "0010"),
    "E": ("10100", "0010"), "F": ("01100", "0010"), "G": ("00011", "0010"), "H": ("10010", "0010"),
    "I": ("01010", "0010"), "J": ("00110", "0010"),
    "K": ("10001", "0001"), "L": ("01001", "0001"), "M": ("11000", "0001"), "N": ("00101", "0001"),
    "O": ("10100", "0001"), "P": ("01100", "0001"), "Q": ("00011", "0001"), "R": ("10010", "0001"),
    "S": ("01010", "0001"), "T": ("00110", "0001"),
    "U": ("10001", "1000"), "V": ("01001", "1000"), "W": ("11000", "1000"), "X": ("00101", "1000"),
    "Y": ("10100", "1000"), "Z": ("01100", "1000"), "-": ("00011", "1000"), ".": ("10010", "1000"),
    " ": ("01010", "1000"), "*": ("00110", "1000"),
    "$": ("00000", "1110"), "/": ("00000", "1101"), "+": ("00000", "1011"), "%": ("00000", "0111"),
}

# Per bar code size: strips, then the dot columns of a narrow bar, a wide bar,
# a narrow space (and the gap between characters) and a wide space.
WIDTHS = {1: (5, 1, 3, 2, 4), 2: (5, 1, 4, 3, 6), 3: (5, 2, 5, 3, 6), 4: (7, 2, 6, 4, 8), 5: (8, 2, 8, 4, 10)}

SPACING_SIXTH = b"\x1b2"      # ESC 2, after the last label of a run (before the first without bar codes)


def elements_of(character):
    """The nine elements of a character in print order, B1 S1 B2 ... B5."""
    bars, spaces = CODE39[character]
    return "".join(bar + space for bar, space in zip(bars, spaces)) + bars[4]


def bar_code_columns(framed, size=1):
    """The column bytes of one strip: 255 a bar column, 0 a space column;
    each character followed by the gap. Lower-case letters print as capitals."""
    _, narrow_bar, wide_bar, narrow_space, wide_space = WIDTHS[size]
    columns = bytearray()
    for character in framed.upper():
        for i, element in enumerate(elements_of(character) + "0"):
            if i % 2 == 0:
                columns += b"\xff" * (wide_bar if element == "1" else narrow_bar)
            else:
                columns += b"\x00" * (wide_space if element == "1" else narrow_space)
    return bytes(columns)


def bar_coded_label(text_line, framed, plain_line, size=1):
    """One label: ESC 3 28, the text line, CR LF; ESC 3 22 and the strips
    (ESC * 1 nL nH, the columns, CR LF); ESC 3 4, a space, CR LF; ESC 3 74,
    the plain line, CR LF."""
    columns = bar_code_columns(framed, size)
    strip = bytes([27, 42, 1, len(columns) % 256, len(columns) // 256]) + columns + b"\r\n"
    return (b"\x1b3\x1c" + text_line.encode("cp437") + b"\r\n" + b"\x1b3\x16" + strip * WIDTHS[size][0]
            + b"\x1b3\x04 \r\n" + b"\x1b3J" + plain_line.encode("cp437") + b"\r\n")


def framed(code):
    """The code with "*" in front and at the end where it has none of its own."""
    code = code if code.startswith("*") else "*" + code
    return code if code.endswith("*") else code + "*"


def label_run(code, text_line="", count=1, size=1):
    """A whole bar-coded run as the program prints it: count labels of the
    code as typed (an empty text line is printed as two spaces), then ESC 2."""
    return bar_coded_label(text_line or "  ", framed(code), code, size) * count + SPACING_SIXTH


def text_only_label(text_line, plain_line):
    """One label without bar code: six lines at 1/6 inch, the text line, two
    blank lines (a space each), the plain line and two blank lines."""
    lines = (text_line, " ", " ", plain_line, " ", " ")
    return b"".join(line.encode("cp437") + b"\r\n" for line in lines)


def text_only_run(code, text_line="", count=1):
    """A whole run without bar codes: ESC 2 first, then count labels."""
    return SPACING_SIXTH + text_only_label(text_line or "  ", code) * count


def read_printed(path, length=0, timeout=10.0):
    """The bytes of a capture file once it holds at least length of them (or
    the time is up); at once for length 0; b"" when there is no file."""
    deadline = time.monotonic() + timeout
    while length and time.monotonic() < deadline:
        if os.path.exists(path) and os.path.getsize(path) >= length:
            break
        time.sleep(0.03)
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


class FifoPrinter:
    """A printer on a FIFO, read by a thread. It reads until stop_when(data)
    is true (limit: exactly that many bytes), then either closes its end
    (close: the printer goes away) or keeps it open without reading (the
    printer takes nothing more); without either it reads until finish(). With
    a stop it reads through the smallest pipe buffer in small pieces, so that
    it stops close to where it is told."""

    def __init__(self, path, stop_when=None, close=True, limit=None):
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        if limit is not None:
            stop_when = lambda data: len(data) >= limit   # noqa: E731
        self.chunk = 65536
        if stop_when is not None:
            fcntl.fcntl(self.fd, fcntl.F_SETPIPE_SZ, 4096)
            self.chunk = 512
        self.stop_when = stop_when
        self.limit = limit
        self.close_at_stop = close
        self.data = bytearray()
        self.stopping = False
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not (self.stop_when and self.stop_when(self.data)):
            want = self.chunk if self.limit is None else min(self.chunk, self.limit - len(self.data))
            try:
                chunk = os.read(self.fd, want)
            except BlockingIOError:
                chunk = b""
            if chunk:
                self.data += chunk
            elif self.stopping:
                break
            else:
                time.sleep(0.002)
        if self.close_at_stop:
            os.close(self.fd)
            self.fd = None
        self.stopped.set()

    def finish(self):
        """Reads what is left, closes, returns everything read."""
        self.stopping = True
        self.thread.join(60)
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None
        return bytes(self.data)
