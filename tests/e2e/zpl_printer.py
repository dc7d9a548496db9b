"""A ZPL printer for the tests, on its raw port (ZplPrinter: a TCP listener on
a port the kernel chooses, on loopback) or on a serial line (PtyZplPrinter: a
pty whose far side the program opens by name). It keeps every byte it gets
(all of them, and each connection's), takes the ^XA..^XZ formats into its
receive buffer and "prints" them one at a time at its pace, and answers ~HS
(host status) on the link that asked with the three strings of the field
layout:

  STX aaa,b,c,dddd,eee,f,g,h,iii,j,k,l ETX CR LF   b paper out, c paused,
                                                   dddd label length (dots),
                                                   eee formats in the buffer
  STX mmm,n,o,p,q,r,s,t,uuuuuuuu,v,www ETX CR LF   o head up, p ribbon out,
                                                   uuuuuuuu labels left
  STX xxxx,y ETX CR LF                             password, static RAM

A printer given its stock (stock=FOUR_BY_SIX_203 or TWO_BY_ONE_300, a
PrinterStock) also answers ~HI (host identification) and ^HH (inside a format
of its own: its configuration label as text), as the ZPL manual lays them out:

  STX model,firmware,dpm,memory,options ETX CR LF  dpm its head's dots/mm
  STX lines "  VALUE   NAME" CR LF ... ETX CR LF   PRINT WIDTH, LABEL LENGTH
                                                   in dots among the others

and its ~HS gives the stock's label length; without a stock it answers
neither (an older printer, or one that names no stock).

It also takes EPL2 labels (kept as bytes; decode them with label_languages).
Given an EPL2 stock (epl2_stock=TWO_BY_ONE_EPL2, an Epl2Stock) it answers UQ,
on a line of its own before the first label's graphic, with its configuration
as lines of text, the label width (q) and length and gap (Q) in dots among
them:

  UKQ1935HLU     V4.29 CR LF  ...  q406 Q203,24 CR LF  ...  16 18 24 CR LF

An Epl2Stock of width None answers without the q and Q line.

It is ready, out of paper, paused or has its head open (set_state, or out of
paper by itself after label N with paper_out_after=N); it prints only while
ready. With reset_after=N it resets its first connection once N formats have
come (what its kernel held unread is lost). ~JA (cancel all) drops the
formats in its buffer, as a printer does;
the formats it printed are in printed_formats(). A printer may answer none
of its queries (answers=False), hold its answers from query N on until
release_answers() (hold_from=N), or drop its link at query N instead of
answering it (drop_at=N: a connection reset, a serial line hung up). Waits
are on its events: wait_received (formats), wait_received_bytes,
wait_printed, wait_queries, wait_cancels (~JA)."""
import fcntl
import os
import pty
import re
import select
import socket
import struct
import threading
from collections import namedtuple

_FORMAT = re.compile(rb"\^XA.*?\^XZ", re.S)
_QUERY = re.compile(rb"~HS|~JA|~HI")
_CONFIGURATION_QUERY = b"^XA^HH^XZ"
_EPL2_QUERY = re.compile(rb"(?:^|\n)UQ\r?\n")
READY, PAPER_OUT, PAUSED, HEAD_OPEN = "ready", "paper out", "paused", "head open"
STATES = (READY, PAPER_OUT, PAUSED, HEAD_OPEN)

PrinterStock = namedtuple("PrinterStock", "model dots_per_mm width length")
FOUR_BY_SIX_203 = PrinterStock("ZD420-203dpi", 8, 812, 1218)   # 4 x 6 in at 203 dpi
TWO_BY_ONE_300 = PrinterStock("ZD421-300dpi", 12, 600, 300)    # 2 x 1 in at 300 dpi
Epl2Stock = namedtuple("Epl2Stock", "width length gap")
TWO_BY_ONE_EPL2 = Epl2Stock(406, 203, 24)                       # 2 x 1 in at 203 dpi


def host_identification_answer(stock):
    """The ~HI answer of a printer with that stock's head."""
    return b"\x02%s,V84.20.18Z,%d,8192KB,X\x03\r\n" % (stock.model.encode(), stock.dots_per_mm)


def configuration_answer(stock):
    """The ^HH answer: the configuration label's lines, value then name."""
    lines = [("+10.0", "DARKNESS"), ("4 IPS", "PRINT SPEED"), ("+000", "TEAR OFF ADJUST"), ("TEAR OFF", "PRINT MODE"),
             ("GAP/NOTCH", "MEDIA TYPE"), ("DIRECT-THERMAL", "PRINT METHOD"), (str(stock.width), "PRINT WIDTH"),
             ("%04d" % stock.length, "LABEL LENGTH"), ("39.0IN   988MM", "MAXIMUM LENGTH"),
             ("CONNECTED", "USB COMM.")]
    return b"\x02" + b"".join(b"  %-20s%s\r\n" % (v.encode(), n.encode()) for v, n in lines) + b"\x03\r\n"


def epl2_configuration_answer(stock):
    """The UQ answer of an EPL2 printer holding that stock."""
    size = ["q%d Q%d,%d" % (stock.width, stock.length, stock.gap)] if stock.width is not None else []
    lines = ["UKQ1935HLU     V4.29", "S4 D08 R112,000 ZB UN", "I8,A,001 rY JF WY"] + size + \
        ["Option:D,Ff", "oEv,w,x,y,z", "16 18 24"]
    return "".join(line + "\r\n" for line in lines).encode()


def host_status_answer(state=READY, formats=0, remaining=0, length=406, ribbon_out=False):
    """The ~HS answer of a printer in that state."""
    return (b"\x02030,%d,%d,%04d,%03d,0,0,0,000,0,0,0\x03\r\n" % (state == PAPER_OUT, state == PAUSED, length, formats) +
            b"\x02001,0,%d,%d,0,2,6,0,%08d,1,000\x03\r\n" % (state == HEAD_OPEN, ribbon_out, remaining) +
            b"\x021234,0\x03\r\n")


class _LinkReading:
    """What one link has brought, and where the searches for formats and for
    ~ commands in it go on."""

    def __init__(self):
        self.data = bytearray()
        self.formats_at = 0
        self.queries_at = 0
        self.epl2_queries_at = 0


class ZplPrinter:
    def __init__(self, pace=0.0, paper_out_after=None, label_length=406, answers=True, hold_from=None,
                 drop_at=None, reset_after=None, stock=None, epl2_stock=None):
        """pace: the seconds each format takes to print (0: at once);
        paper_out_after: the printer runs out of paper after that label;
        stock: the PrinterStock it says it holds (~HI, ^HH, ~HS);
        epl2_stock: the Epl2Stock it says it holds (UQ)."""
        self.pace = pace
        self.epl2_stock = epl2_stock
        self.paper_out_after = paper_out_after
        self.stock = stock
        self.label_length = stock.length if stock else label_length
        self.answers = answers
        self.hold_from = hold_from
        self.drop_at = drop_at
        self.reset_after = reset_after
        self.state = READY
        self.received = bytearray()
        self.connections = []
        self.formats = []
        self.printed = 0
        self.queries = 0
        self.cancelled = 0           # formats ~JA dropped
        self.cancels = 0             # ~JA commands taken
        self._changed = threading.Condition()
        self._stopping = threading.Event()
        self._released = threading.Event()
        self._open_link()
        self._threads = [threading.Thread(target=self._serve_links, daemon=True),
                         threading.Thread(target=self._print, daemon=True)]
        for t in self._threads:
            t.start()

    # --- what tests set and read ---------------------------------------------

    def set_state(self, state):
        assert state in STATES, state
        with self._changed:
            self.state = state
            self._changed.notify_all()

    def printed_formats(self):
        with self._changed:
            return self.formats[:self.printed]

    def in_buffer(self):
        with self._changed:
            return len(self.formats) - self.printed

    def status_answer(self):
        with self._changed:
            waiting = self.formats[self.printed:]
            remaining = sum(int(m.group(1)) if m else 1 for m in (re.search(rb"\^PQ(\d+)", f) for f in waiting))
            length = self.label_length
            if self.formats:
                m = re.search(rb"\^LL(\d+)", self.formats[-1])
                length = int(m.group(1)) if m else length
            return host_status_answer(self.state, len(waiting), remaining, length)

    def wait_received(self, formats, timeout=30):
        """Whether that many formats have arrived (False after the timeout)."""
        with self._changed:
            return self._changed.wait_for(lambda: len(self.formats) >= formats, timeout)

    def wait_received_bytes(self, count, timeout=30):
        with self._changed:
            return self._changed.wait_for(lambda: len(self.received) >= count, timeout)

    def wait_cancels(self, count, timeout=30):
        with self._changed:
            return self._changed.wait_for(lambda: self.cancels >= count, timeout)

    def wait_printed(self, labels, timeout=30):
        with self._changed:
            return self._changed.wait_for(lambda: self.printed >= labels, timeout)

    def wait_queries(self, count, timeout=30):
        with self._changed:
            return self._changed.wait_for(lambda: self.queries >= count, timeout)

    def release_answers(self):
        """The answers held (hold_from) go, and later ones at once."""
        self._released.set()

    def stop(self):
        self._stopping.set()
        self._released.set()
        with self._changed:
            self._changed.notify_all()
        self._close_link()

    # --- the link: a TCP listener here ---------------------------------------

    def _open_link(self):
        self._server = socket.socket()
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(16)
        self.port = self._server.getsockname()[1]
        self.uri = "socket://127.0.0.1:%d" % self.port

    def _close_link(self):
        self._server.close()

    def _serve_links(self):
        while True:
            try:
                conn, _ = self._server.accept()
            except OSError:
                return
            threading.Thread(target=self._serve_connection, args=(conn,), daemon=True).start()

    def _serve_connection(self, conn):
        reading = _LinkReading()
        with self._changed:
            self.connections.append(reading.data)
        try:
            while not self._stopping.is_set():
                piece = conn.recv(65536)
                if not piece:
                    break
                queries = self._take(reading, piece)
                if self.reset_after is not None and len(self.formats) >= self.reset_after:
                    self.reset_after = None
                    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    return
                for query in queries:
                    if not self._answer(query, conn.sendall):
                        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                        return
        except OSError:
            pass
        finally:
            conn.close()

    # --- the printer ----------------------------------------------------------

    def _take(self, reading, piece):
        """Takes a piece of what a link brought: its formats into the buffer,
        ~JA at once; the numbers of the ~HS queries in it, to be answered,
        and b"~HI", b"^HH" and b"UQ" for those queries."""
        mine = reading.data
        with self._changed:
            self.received += piece
            mine += piece
            # ~ commands act at once, also inside a format.
            # Formats and ~ commands in the order they came.
            events = [(m.start(), "format", bytes(m.group(0)), m.end())
                      for m in _FORMAT.finditer(mine, reading.formats_at)]
            events += [(m.start(), m.group(0), None, m.end()) for m in _QUERY.finditer(mine, reading.queries_at)]
            # UQ on a line of its own, before the first graphic's raw bytes.
            graphic = mine.find(b"GW")
            epl2_end = len(mine) if graphic < 0 else graphic
            events += [(m.start(), b"UQ", None, m.end())
                       for m in _EPL2_QUERY.finditer(mine, reading.epl2_queries_at, epl2_end)]
            queries = []
            for _, kind, text, end in sorted(events, key=lambda e: (e[0], e[1] != "format")):
                if kind == "format" and text == _CONFIGURATION_QUERY:
                    queries.append(b"^HH")
                    reading.formats_at = end
                elif kind == "format":
                    self.formats.append(text)
                    reading.formats_at = end
                elif kind == b"~HI":
                    queries.append(b"~HI")
                    reading.queries_at = max(reading.queries_at, end)
                elif kind == b"UQ":
                    queries.append(b"UQ")
                    reading.epl2_queries_at = end - 1   # its line feed may begin the next line
                elif kind == b"~HS":
                    self.queries += 1
                    queries.append(self.queries)
                    reading.queries_at = max(reading.queries_at, end)
                else:
                    self.cancels += 1
                    self.cancelled += len(self.formats) - self.printed
                    del self.formats[self.printed:]
                    reading.queries_at = max(reading.queries_at, end)
            reading.queries_at = max(reading.queries_at, len(mine) - 2)
            # A format not closed yet is searched for again from its ^XA.
            start = mine.find(b"^XA", reading.formats_at)
            reading.formats_at = start if start >= 0 else max(reading.formats_at, len(mine) - 2)
            self._changed.notify_all()
        return queries

    def _answer(self, query, send):
        """Answers query number `query` through `send`; False: the link is to
        be dropped instead."""
        if query == self.drop_at:
            return False
        if not self.answers:
            return True
        if query == b"UQ":
            if self.epl2_stock:
                send(epl2_configuration_answer(self.epl2_stock))
            return True
        if query in (b"~HI", b"^HH"):
            if self.stock:
                send(host_identification_answer(self.stock) if query == b"~HI" else configuration_answer(self.stock))
            return True
        if self.hold_from is not None and query >= self.hold_from:
            self._released.wait()
            if self._stopping.is_set():
                return True
        send(self.status_answer())
        return True

    def _print(self):
        while True:
            with self._changed:
                self._changed.wait_for(lambda: self._stopping.is_set() or
                                       (self.state == READY and self.printed < len(self.formats)))
                if self._stopping.is_set():
                    return
            if self.pace and self._stopping.wait(self.pace):
                return
            with self._changed:
                if self.state != READY:
                    continue
                self.printed += 1
                if self.paper_out_after is not None and self.printed >= self.paper_out_after:
                    self.state = PAPER_OUT
                self._changed.notify_all()


class PtyZplPrinter(ZplPrinter):
    """The same printer on a serial line: `path` (also `uri`) is the pty's far
    side, which the program opens as its serial printer. The line stays up
    between runs (the printer holds that side open too) until it drops the
    line (drop_at) or stops; every run's bytes are one link's."""

    def _open_link(self):
        self.master, self._line = pty.openpty()
        self.path = self.uri = os.ttyname(self._line)
        self._hung_up = False

    def _close_link(self):
        self._hang_up()

    def _hang_up(self):
        if not self._hung_up:
            self._hung_up = True
            os.close(self._line)
            os.close(self.master)      # the line's far side sees the hang-up

    def _serve_links(self):
        reading = _LinkReading()
        with self._changed:
            self.connections.append(reading.data)
        flags = fcntl.fcntl(self.master, fcntl.F_GETFL)
        fcntl.fcntl(self.master, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        while not self._stopping.is_set() and not self._hung_up:
            ready, _, _ = select.select([self.master], [], [], 0.2)
            if not ready:
                continue
            try:
                piece = os.read(self.master, 65536)
            except BlockingIOError:
                continue
            except OSError:
                # No program has the line open just now (between runs): the
                # master reads EIO until one opens it again.
                self._stopping.wait(0.05)
                continue
            for query in self._take(reading, piece):
                if not self._answer(query, lambda answer: os.write(self.master, answer)):
                    self._hang_up()
                    return
