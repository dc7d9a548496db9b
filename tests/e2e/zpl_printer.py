"""A ZPL printer on its raw port for the tests: a TCP listener on a port the
kernel chooses, on loopback. It keeps every byte it gets (all of them, and
each connection's), takes the ^XA..^XZ formats into its receive buffer and
"prints" them one at a time at its pace, and answers ~HS (host status) on
the connection that asked with the three strings of the field layout:

  STX aaa,b,c,dddd,eee,f,g,h,iii,j,k,l ETX CR LF   b paper out, c paused,
                                                   dddd label length (dots),
                                                   eee formats in the buffer
  STX mmm,n,o,p,q,r,s,t,uuuuuuuu,v,www ETX CR LF   o head up, p ribbon out,
                                                   uuuuuuuu labels left
  STX xxxx,y ETX CR LF                             password, static RAM

It is ready, out of paper, paused or has its head open (set_state, or out of
paper by itself after label N with paper_out_after=N); it prints only while
ready. With reset_after=N it resets its first connection once N formats have
come (what its kernel held unread is lost). ~JA (cancel all) drops the formats in its buffer, as a printer does;
the formats it printed are in printed_formats(). Waits are on its events:
wait_received, wait_printed."""
import re
import socket
import struct
import threading

_FORMAT = re.compile(rb"\^XA.*?\^XZ", re.S)
_QUERY = re.compile(rb"~HS|~JA")
READY, PAPER_OUT, PAUSED, HEAD_OPEN = "ready", "paper out", "paused", "head open"
STATES = (READY, PAPER_OUT, PAUSED, HEAD_OPEN)


def host_status_answer(state=READY, formats=0, remaining=0, length=406, ribbon_out=False):
    """The ~HS answer of a printer in that state."""
    return (b"\x02030,%d,%d,%04d,%03d,0,0,0,000,0,0,0\x03\r\n" % (state == PAPER_OUT, state == PAUSED, length, formats) +
            b"\x02001,0,%d,%d,0,2,6,0,%08d,1,000\x03\r\n" % (state == HEAD_OPEN, ribbon_out, remaining) +
            b"\x021234,0\x03\r\n")


class ZplPrinter:
    def __init__(self, pace=0.0, paper_out_after=None, label_length=406, reset_after=None):
        """pace: the seconds each format takes to print (0: at once);
        paper_out_after: the printer runs out of paper after that label;
        reset_after: its first connection is reset after that many formats."""
        self.pace = pace
        self.paper_out_after = paper_out_after
        self.reset_after = reset_after
        self.label_length = label_length
        self.state = READY
        self.received = bytearray()
        self.connections = []
        self.formats = []
        self.printed = 0
        self.queries = 0
        self.cancelled = 0
        self._changed = threading.Condition()
        self._stopping = threading.Event()
        self._server = socket.socket()
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(16)
        self.port = self._server.getsockname()[1]
        self.uri = "socket://127.0.0.1:%d" % self.port
        self._threads = [threading.Thread(target=self._accept, daemon=True),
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

    def wait_printed(self, labels, timeout=30):
        with self._changed:
            return self._changed.wait_for(lambda: self.printed >= labels, timeout)

    def wait_queries(self, count, timeout=30):
        with self._changed:
            return self._changed.wait_for(lambda: self.queries >= count, timeout)

    def stop(self):
        self._stopping.set()
        with self._changed:
            self._changed.notify_all()
        self._server.close()

    # --- the printer ----------------------------------------------------------

    def _accept(self):
        while True:
            try:
                conn, _ = self._server.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        mine = bytearray()
        with self._changed:
            self.connections.append(mine)
        formats_at = queries_at = 0   # where the searches for formats and for ~HS go on
        try:
            while not self._stopping.is_set():
                piece = conn.recv(65536)
                if not piece:
                    break
                with self._changed:
                    self.received += piece
                    mine += piece
                    # ~ commands act at once, also inside a format.
                    # Formats and ~ commands in the order they came.
                    events = [(m.start(), "format", bytes(m.group(0)), m.end())
                              for m in _FORMAT.finditer(mine, formats_at)]
                    events += [(m.start(), m.group(0), None, m.end()) for m in _QUERY.finditer(mine, queries_at)]
                    answers = 0
                    for _, kind, text, end in sorted(events, key=lambda e: (e[0], e[1] != "format")):
                        if kind == "format":
                            self.formats.append(text)
                            formats_at = end
                        elif kind == b"~HS":
                            answers += 1
                            queries_at = max(queries_at, end)
                        else:
                            self.cancelled += len(self.formats) - self.printed
                            del self.formats[self.printed:]
                            queries_at = max(queries_at, end)
                    queries_at = max(queries_at, len(mine) - 2)
                    # A format not closed yet is searched for again from its ^XA.
                    start = mine.find(b"^XA", formats_at)
                    formats_at = start if start >= 0 else max(formats_at, len(mine) - 2)
                    self.queries += answers
                    self._changed.notify_all()
                if self.reset_after is not None and len(self.formats) >= self.reset_after:
                    self.reset_after = None
                    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    break
                for _ in range(answers):
                    conn.sendall(self.status_answer())
        except OSError:
            pass
        finally:
            conn.close()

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
