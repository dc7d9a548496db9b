"""Label printers for the tests: LPrint started by the test, in a network
namespace of the test's own with its own port, HOME, spool and state; a
listener standing in for each printer's socket device; and the printer
languages that reach it (ZPL, EPL2: label_languages.py; DYMO raster lines) decoded back into
bitmaps in the tests' own code, so that zbar can read them and the labels can be counted."""
import ctypes
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time

from label_languages import decode_epl, decode_zpl, zbar_read, zbar_symbols  # noqa: F401 (the tests use them from here)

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
        self.lock = threading.Condition()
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
                self.lock.notify_all()

    def wait_jobs(self, count, timeout=30):
        """The jobs, once there are `count` of them or `timeout` seconds have
        passed; woken by each job as it ends."""
        with self.lock:
            self.lock.wait_for(lambda: len(self.jobs) >= count, timeout)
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
