"""Test printers that record exactly what they took, for the counting rule of
printed labels: a label counts as printed only when the printer has taken all
of its bytes.

    ReadingListener(buffer, reset_at=N | stall_at=N, stall=S | closes=False)
                               a network printer with a receive buffer of
                               `buffer` bytes (None: the one its kernel tunes
                               itself) that reads N bytes, over as many
                               connections as it is sent, then resets the
                               connection, or stops reading for S seconds and
                               reads on; or one that reads a connection to
                               its end and never closes it; what it read is
                               what it took; later connections it reads whole
    SilentListener()           accepts and never reads; what its kernel holds
                               counts as taken
    SlowListener()             reads 2 KB every 20 ms, everything it is sent, on any
                               number of connections
    PtyPrinter(limit)          a serial printer on a pty that reads `limit`
                               bytes, stops the line with XOFF, takes what is
                               on its way and hangs up
    ResettingProxy(socket, n)  TCP to a CUPS server's local socket; the first
                               connection is reset after n bytes from the client
    SilentServer()             a "CUPS server" that accepts, reads and never answers
"""
import fcntl
import os
import pty
import select
import socket
import struct
import termios
import threading
import time


def _listening_socket():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    return server


def _peek_all(connection):
    try:
        return connection.recv(1 << 24, socket.MSG_PEEK | socket.MSG_DONTWAIT)
    except (BlockingIOError, OSError):
        return b""


def _close_listening(server):
    """Closes a listening socket so that a thread blocked in accept() on it
    wakes up rather than taking a later socket's connections."""
    try:
        server.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    server.close()


def _reset(connection):
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    connection.close()


class ReadingListener:
    """A network printer whose receive buffer is `buffer` bytes (SO_RCVBUF,
    set before listen; None: not set, the kernel tunes the buffer as data
    comes). Its first attempt: it reads `reset_at` bytes, over the
    connections it is sent one after the other (each read to its end and
    closed, as a raw port ends a job), and resets the connection it is
    reading, dropping what its kernel holds unread; or it reads `stall_at`
    bytes, stops reading for `stall` seconds and then reads on to the end of
    that connection (a reset included); or, with closes=False, it reads its
    first connection to the end and keeps it open. `received` is what it read
    in that attempt. Later connections (Retry, --start-at) it reads whole."""

    def __init__(self, buffer, reset_at=None, stall_at=None, stall=0.0, closes=True):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if buffer is not None:
            self.server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, buffer)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4)
        self.port = self.server.getsockname()[1]
        self.reset_at, self.stall_at, self.stall, self.closes = reset_at, stall_at, stall, closes
        self.received = None
        self.later = []
        self.kept = []
        self.done = threading.Event()
        threading.Thread(target=self.run, daemon=True).start()

    def read(self, connection, data, upto):
        while upto is None or len(data) < upto:
            try:
                chunk = connection.recv(4096 if upto is None else min(4096, upto - len(data)))
            except OSError:
                return False
            if not chunk:
                return False
            data += chunk
        return True

    def run(self):
        data = bytearray()
        upto = self.reset_at if self.reset_at is not None else self.stall_at
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            if self.read(connection, data, upto):
                if self.reset_at is not None:
                    _reset(connection)
                else:
                    time.sleep(self.stall)
                    self.read(connection, data, None)
                    connection.close()
                break
            if not self.closes:
                self.kept.append(connection)
                break
            connection.close()
        self.received = bytes(data)
        self.done.set()
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            data = bytearray()
            self.read(connection, data, None)
            # Kept before the close, which tells the program the label was read.
            self.later.append(bytes(data))
            connection.close()

    def wait(self):
        self.done.wait(60)
        return self.received

    def wait_later(self, count, timeout=30):
        end = time.time() + timeout
        while len(self.later) < count and time.time() < end:
            time.sleep(0.02)
        return list(self.later)

    def close(self):
        _close_listening(self.server)
        for connection in self.kept:
            connection.close()


class SilentListener:
    def __init__(self):
        self.server = _listening_socket()
        self.port = self.server.getsockname()[1]
        self.connection = None
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        self.connection, _ = self.server.accept()

    def taken(self):
        """What the printer's kernel acknowledged; closes the printer."""
        data = _peek_all(self.connection) if self.connection else b""
        if self.connection:
            self.connection.close()
        self.server.close()
        return data


class SlowListener:
    def __init__(self):
        self.server = _listening_socket()
        self.port = self.server.getsockname()[1]
        self.data = None
        self.done = threading.Event()
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        # One connection a run, or one a label: each read to its end in turn.
        data = bytearray()
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                break
            while True:
                chunk = connection.recv(2048)
                if not chunk:
                    break
                data += chunk
                time.sleep(0.02)
            connection.close()
            self.data = bytes(data)
        self.done.set()

    def wait(self):
        """Everything it was sent, once the program that sent it has ended."""
        self.server.shutdown(socket.SHUT_RDWR)
        self.done.wait(60)
        self.server.close()
        return self.data


class PtyPrinter:
    def __init__(self, limit):
        self.master, slave = pty.openpty()
        self.path = os.ttyname(slave)
        # XON/XOFF flow control on the line (termios calls on the master would
        # set the line's own modes); the far side of a pty reads raw bytes.
        modes = termios.tcgetattr(slave)
        modes[0] |= termios.IXON
        termios.tcsetattr(slave, termios.TCSANOW, modes)
        # The line stays up until the printer hangs up; the program opens it by name.
        self.slave = slave
        self.limit = limit
        self.taken = None
        self.done = threading.Event()
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        data = bytearray()
        while len(data) < self.limit:
            select.select([self.master], [], [], 1)
            try:
                data += os.read(self.master, min(4096, self.limit - len(data)))
            except OSError:
                break
        os.write(self.master, b"\x13")                # XOFF: the line stops sending
        os.close(self.slave)
        time.sleep(0.3)
        fcntl.fcntl(self.master, fcntl.F_SETFL, fcntl.fcntl(self.master, fcntl.F_GETFL) | os.O_NONBLOCK)
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except (BlockingIOError, OSError):
                chunk = b""
            if not chunk:
                time.sleep(0.05)
                try:
                    chunk = os.read(self.master, 65536)
                except (BlockingIOError, OSError):
                    break
                if not chunk:
                    break
            data += chunk
        self.taken = bytes(data)
        os.close(self.master)                          # the hang-up
        self.done.set()

    def wait(self):
        self.done.wait(60)
        return self.taken


class ResettingProxy:
    def __init__(self, target_socket, reset_after):
        self.server = _listening_socket()
        self.port = self.server.getsockname()[1]
        self.target = target_socket
        self.reset_after = reset_after
        self.connections = 0
        self.stopping = False
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        while not self.stopping:
            try:
                client, _ = self.server.accept()
            except OSError:
                return
            self.connections += 1
            upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            upstream.connect(self.target)
            limit = self.reset_after if self.connections == 1 else None
            threading.Thread(target=self.carry, args=(client, upstream, limit), daemon=True).start()

    def carry(self, client, upstream, limit):
        passed = 0
        sockets = [client, upstream]
        try:
            while True:
                ready, _, _ = select.select(sockets, [], [], 30)
                if not ready:
                    break
                for s in ready:
                    data = s.recv(4096 if limit is None else max(1, min(4096, limit - passed)))
                    if not data:
                        raise EOFError
                    if s is client:
                        upstream.sendall(data)
                        passed += len(data)
                        if limit is not None and passed >= limit:
                            _reset(client)
                            upstream.close()
                            return
                    else:
                        client.sendall(data)
        except (EOFError, OSError):
            pass
        for s in sockets:
            try:
                s.close()
            except OSError:
                pass

    def close(self):
        self.stopping = True
        _close_listening(self.server)


class SilentServer:
    def __init__(self):
        self.server = _listening_socket()
        self.port = self.server.getsockname()[1]
        self.held = []
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.held.append(connection)
            threading.Thread(target=self.swallow, args=(connection,), daemon=True).start()

    @staticmethod
    def swallow(connection):
        try:
            while connection.recv(65536):
                pass
        except OSError:
            pass

    def close(self):
        _close_listening(self.server)
        for c in self.held:
            c.close()
