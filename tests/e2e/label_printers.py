"""Label printers for the tests: LPrint started by the test, in a network
namespace of the test's own with its own port, HOME, spool and state; a
listener standing in for each printer's socket device; and the printer
languages that reach it (ZPL, EPL2, DYMO raster lines) decoded back into bitmaps in the tests'
own code, so that zbar can read them and the labels can be counted."""
import ctypes
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time

CLONE_NEWNET = 0x40000000
_private = None


def enter_private_network():
    """Moves this test process (and so every child it starts) into a network
    namespace holding only loopback, so LPrint, which listens on every
    address of its port, stays private. Nothing when that is not allowed."""
    global _private
    if _private is None:
        libc = ctypes.CDLL(None, use_errno=True)
        _private = (libc.unshare(CLONE_NEWNET) == 0 and
                    subprocess.run(["ip", "link", "set", "lo", "up"], capture_output=True).returncode == 0)
    return _private


def have_lprint():
    return shutil.which("lprint") is not None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PrinterListener(threading.Thread):
    """A printer's raw port: every connection that brings more than status
    queries is one job, kept whole. Status queries (~HQES, ~HS) get a short
    answer, as a printer gives."""

    def __init__(self):
        super().__init__(daemon=True)
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(16)
        self.port = self.server.getsockname()[1]
        self.jobs = []
        self.lock = threading.Lock()
        self.start()

    def run(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        data = b""
        conn.settimeout(30)
        try:
            while True:
                piece = conn.recv(65536)
                if not piece:
                    break
                data += piece
                if re.fullmatch(rb"(\s*~H(QES|S)\s*)+", data):
                    conn.sendall(b"\x02PRINTER STATUS\r\n   ERRORS:         0 00000000 00000000\r\n"
                                 b"   WARNINGS:       0 00000000 00000000\x03\r\n")
        except OSError:
            pass
        conn.close()
        if data and not re.fullmatch(rb"(\s*~H(QES|S)\s*)*", data):
            with self.lock:
                self.jobs.append(data)

    def wait_jobs(self, count, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            with self.lock:
                if len(self.jobs) >= count:
                    return list(self.jobs)
            time.sleep(0.1)
        with self.lock:
            return list(self.jobs)

    def stop(self):
        self.server.close()


class LPrint:
    """lprint server in the foreground, all of its files in one directory."""

    def __init__(self):
        self.listeners = {}
        # The port is one the kernel had free; should another program take it
        # before the server listens (the server then goes on without it, as
        # its log says), the server is started again on another.
        for _ in range(5):
            self.start()
            with open(os.path.join(self.root, "log"), errors="replace") as log:
                if "Unable to create listener socket" not in log.read():
                    return
            self.stop()
        raise RuntimeError("lprint server found no free port")

    def start(self):
        self.root = tempfile.mkdtemp(prefix="tavomire-lprint-")
        self.port = free_port()
        self.env = dict(os.environ, HOME=self.root, SNAP_COMMON=self.root, TMPDIR=self.root)
        os.makedirs(os.path.join(self.root, "spool"))
        self.log = open(os.path.join(self.root, "server.out"), "wb")
        self.process = subprocess.Popen(
            ["lprint", "server", "-o", "server-port=%d" % self.port, "-o", "log-file=%s/log" % self.root,
             "-o", "log-level=info", "-o", "spool-directory=%s/spool" % self.root],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        end = time.time() + 15
        while not os.path.exists(os.path.join(self.root, "lprint.sock")):
            if time.time() > end or self.process.poll() is not None:
                self.stop()
                raise RuntimeError("lprint server did not start")
            time.sleep(0.05)

    def add(self, name, driver):
        """A printer of the driver whose device is a listener of its own."""
        listener = PrinterListener()
        subprocess.run(["lprint", "add", "-d", name, "-v", "socket://127.0.0.1:%d" % listener.port, "-m", driver],
                       env=self.env, check=True, capture_output=True, timeout=30)
        self.listeners[name] = listener
        return listener

    def uri(self, name):
        return "ipp://localhost:%d/ipp/print/%s" % (self.port, name)

    def command(self, *args, timeout=30):
        return subprocess.run(["lprint", *args], env=self.env, capture_output=True, text=True, timeout=timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for listener in self.listeners.values():
            listener.stop()
        self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)


# --- ZPL --------------------------------------------------------------------

def _zpl_rows(data, bytes_per_row, total):
    """ZPL's compressed hex: G-Y repeat 1-19 and g-z 20-400 times the next
    digit, ',' fills the row with 0, '!' with 1, ':' repeats the row above."""
    nibbles_per_row = bytes_per_row * 2
    rows, row, count = [], "", 0
    for ch in data:
        if "G" <= ch <= "Y":
            count += ord(ch) - ord("G") + 1
        elif "g" <= ch <= "z":
            count += (ord(ch) - ord("g") + 1) * 20
        elif ch in "0123456789ABCDEF":
            row += ch * (count or 1)
            count = 0
        elif ch == ",":
            row += "0" * (nibbles_per_row - len(row))
        elif ch == "!":
            row += "F" * (nibbles_per_row - len(row))
        elif ch == ":":
            rows.append(rows[-1] if rows else "0" * nibbles_per_row)
            continue
        else:
            continue
        while len(row) >= nibbles_per_row:
            rows.append(row[:nibbles_per_row])
            row = row[nibbles_per_row:]
    height = total // bytes_per_row
    return [[int(r[i], 16) >> (3 - b) & 1 == 1 for i in range(len(r)) for b in range(4)] for r in rows[:height]]


def decode_zpl(job):
    """The labels of a ZPL job: (bitmap rows, copies) for every ^XA..^XZ
    format that recalls the graphic downloaded last under its name (~DG) or
    holds one (^GFA)."""
    text = job.decode("latin-1")
    graphics, labels = {}, []
    for m in re.finditer(r"~DG([^,]+),(\d+),(\d+),([^~^]*)|\^XA(.*?)\^XZ", text, re.S):
        if m.group(1):
            graphics[m.group(1)] = _zpl_rows(m.group(4), int(m.group(3)), int(m.group(2)))
            continue
        fmt = m.group(5)
        copies = int(re.search(r"\^PQ(\d+)", fmt).group(1)) if "^PQ" in fmt else 1
        recall = re.search(r"\^XG([^,^]+)", fmt)
        inline = re.search(r"\^GFA,(\d+),\d+,(\d+),([^^]*)", fmt)
        if recall and recall.group(1) in graphics:
            labels.append((graphics[recall.group(1)], copies))
        elif inline:
            labels.append((_zpl_rows(inline.group(3), int(inline.group(2)), int(inline.group(1))), copies))
    return labels


# --- EPL2 -------------------------------------------------------------------

def decode_epl(job):
    """The labels of an EPL2 job: (bitmap rows, copies) for every label its
    GW images draw (raw bytes, 0 = black, placed at their x and y) until its
    P command."""
    labels, page = [], {}
    command = re.compile(rb"GW(\d+),(\d+),(\d+),(\d+)[,\n]|(?:^|\n)P(\d+)")
    at = 0
    while True:
        m = command.search(job, at)
        if not m:
            return labels
        if m.group(5):
            height = max(page) + 1 if page else 0
            labels.append(([page.get(y, []) for y in range(height)], int(m.group(5))))
            page, at = {}, m.end()
            continue
        x, y, width, height = (int(g) for g in m.groups()[:4])
        data = job[m.end():m.end() + width * height]
        for row in range(height):
            dots = [not (data[row * width + i // 8] >> (7 - i % 8)) & 1 for i in range(width * 8)]
            line = page.setdefault(y + row, [])
            line.extend([False] * (x + len(dots) - len(line)))
            line[x:x + len(dots)] = dots
        at = m.end() + width * height


# --- DYMO LabelWriter ------------------------------------------------------

# The arguments each ESC command of the LabelWriter takes.
_DYMO_ARGUMENTS = {b"@": 0, b"Q": 2, b"B": 1, b"L": 2, b"D": 1, b"q": 1, b"d": 1, b"e": 0, b"g": 0, b"h": 0,
                   b"i": 0, b"c": 0, b"f": 2, b"E": 0, b"G": 0, b"A": 0, b"*": 0, b"y": 1, b"M": 8}


def decode_dymo(job):
    """The labels of a LabelWriter job: (bitmap rows, 1) for every form feed
    (ESC E); rows come as SYN and ESC D's count of bytes (1 = black) after
    ESC B's blank bytes, and ESC f 1 n feeds n blank rows."""
    labels, rows, width, tab, i = [], [], 0, 0, 0
    while i < len(job):
        b = job[i:i + 1]
        if b == b"\x1b":
            command = job[i + 1:i + 2]
            if command == b"\x1b":
                i += 1
                continue
            count = _DYMO_ARGUMENTS.get(command)
            if count is None:
                raise ValueError("DYMO command ESC %r at %d" % (command, i))
            args = job[i + 2:i + 2 + count]
            if command == b"D":
                width = args[0]
            elif command == b"B":
                tab = args[0]
            elif command == b"f":
                rows.extend([[]] * args[1])
            elif command == b"E":
                labels.append((rows, 1))
                rows = []
            i += 2 + count
        elif b == b"\x16":
            data = job[i + 1:i + 1 + width]
            rows.append([False] * (tab * 8) + [bool(byte >> (7 - k) & 1) for byte in data for k in range(8)])
            i += 1 + width
        else:
            i += 1
    return labels


# --- reading bitmaps --------------------------------------------------------

def zbar_read(rows, directory):
    """The Code 39 symbols zbarimg reads in a bitmap (a PGM of it)."""
    path = os.path.join(directory, "label-%d.pgm" % time.monotonic_ns())
    height, width = len(rows), max(len(r) for r in rows)
    with open(path, "wb") as f:
        f.write(b"P5 %d %d 255\n" % (width, height))
        for r in rows:
            f.write(bytes(0 if dot else 255 for dot in r) + b"\xff" * (width - len(r)))
    out = subprocess.run(["zbarimg", "-q", "--raw", "-Sdisable", "-Scode39.enable", path],
                         capture_output=True, text=True)
    os.unlink(path)
    return out.stdout.split()


def bar_widths(rows):
    """The widths of the bars and spaces on the row through the middle of the
    tallest run of rows holding ink, between the first and the last bar."""
    inked = [i for i, r in enumerate(rows) if any(r)]
    widest = max(inked, key=lambda i: sum(1 for a, b in zip(rows[i], rows[i][1:]) if a != b))
    row = rows[widest]
    runs, last = [], None
    for dot in row:
        if dot == last:
            runs[-1][1] += 1
        else:
            runs.append([dot, 1])
            last = dot
    while runs and not runs[0][0]:
        runs.pop(0)
    while runs and not runs[-1][0]:
        runs.pop()
    return [n for _, n in runs]
