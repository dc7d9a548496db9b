"""IPP printers for the tests that the real ones cannot be made to be: a
small IPP printer in Python whose answers a test sets (a refused document,
a count of fewer pages than sent, attributes no printer has, an answer that
never ends), and a proxy that holds a client's bytes until the test lets
them go. Both listen on ports the kernel chooses.

    IppPrinter(**answers)   an IPP label printer at ipp://127.0.0.1:PORT/ipp/print
    HoldingProxy(socket, n) TCP to a CUPS server's local socket; after n bytes
                            from the client it forwards nothing until release()

and CUPS's IPP Everywhere reference printer, which a test sets up as it needs:

    ReferencePrinter(root, attributes)  ippeveprinter keeping every document it gets
"""
import http.server
import os
import select
import shutil
import socket
import struct
import subprocess
import threading
import time

# Value tags.
INTEGER, BOOLEAN, ENUM = 0x21, 0x22, 0x23
RESOLUTION, BEGIN_COLLECTION, END_COLLECTION = 0x32, 0x34, 0x37
TEXT, NAME, KEYWORD, URI, CHARSET, LANGUAGE, MIME, MEMBER = 0x41, 0x42, 0x44, 0x45, 0x47, 0x48, 0x49, 0x4A

OPERATIONS = {0x02: "Print-Job", 0x05: "Create-Job", 0x06: "Send-Document", 0x08: "Cancel-Job",
              0x09: "Get-Job-Attributes", 0x0B: "Get-Printer-Attributes"}
JOB_COMPLETED, JOB_PROCESSING = 9, 5


def value_bytes(tag, value):
    if tag in (INTEGER, ENUM):
        return struct.pack(">i", value)
    if tag == BOOLEAN:
        return bytes([1 if value else 0])
    if tag == RESOLUTION:
        return struct.pack(">iib", value[0], value[1], 3)
    return value.encode() if isinstance(value, str) else value


def attribute(tag, name, values):
    """One attribute with one or more values; a collection is a dict of
    member name to (tag, values)."""
    if not isinstance(values, list):
        values = [values]
    out = b""
    for i, value in enumerate(values):
        key = name.encode() if i == 0 else b""
        if tag == BEGIN_COLLECTION:
            out += struct.pack(">bh", tag, len(key)) + key + struct.pack(">h", 0)
            for member, (member_tag, member_values) in value.items():
                out += struct.pack(">bhh", MEMBER, 0, len(member)) + member.encode()
                out += attribute(member_tag, "", member_values)
            out += struct.pack(">bhh", END_COLLECTION, 0, 0)
        else:
            data = value_bytes(tag, value)
            out += struct.pack(">bh", tag, len(key)) + key + struct.pack(">h", len(data)) + data
    return out


def office_printer_attributes(resolution=300, media=("na_letter_8.5x11in", "iso_a4_210x297mm")):
    """An office printer that takes Letter and A4, with no margins named."""
    return [
        (MIME, "document-format-supported", ["application/octet-stream", "image/pwg-raster"]),
        (RESOLUTION, "pwg-raster-document-resolution-supported", [(resolution, resolution)]),
        (KEYWORD, "pwg-raster-document-type-supported", ["black_1"]),
        (RESOLUTION, "printer-resolution-default", [(resolution, resolution)]),
        (KEYWORD, "media-ready", [media[0]]),
        (KEYWORD, "media-supported", list(media)),
        (ENUM, "printer-state", 3),
        (KEYWORD, "printer-state-reasons", "none"),
        (BOOLEAN, "printer-is-accepting-jobs", True),
    ]


def label_printer_attributes(resolution=203, media="oe_4x1-label_4x1in"):
    return [
        (MIME, "document-format-supported", ["application/octet-stream", "image/pwg-raster"]),
        (RESOLUTION, "pwg-raster-document-resolution-supported", [(resolution, resolution)]),
        (KEYWORD, "pwg-raster-document-type-supported", ["black_1"]),
        (RESOLUTION, "printer-resolution-default", [(resolution, resolution)]),
        (KEYWORD, "media-ready", [media]),
        (KEYWORD, "media-supported", [media]),
        (ENUM, "printer-state", 3),
        (KEYWORD, "printer-state-reasons", "none"),
        (BOOLEAN, "printer-is-accepting-jobs", True),
    ]


def pwg_pages(document):
    """The pages of a PWG raster document: each a 1796-byte header (its width,
    height, bits a pixel and bytes a line at 372, 376, 388 and 392) and its
    lines, each group a repeat count and runs of repeated or literal pixels."""
    if not document.startswith(b"RaS2"):
        return 0
    at, pages = 4, 0
    while at + 1796 <= len(document):
        height, bits, line_bytes = (struct.unpack(">I", document[at + o:at + o + 4])[0] for o in (376, 388, 392))
        unit = max(1, bits // 8)
        at += 1796
        lines = 0
        while lines < height and at < len(document):
            lines += document[at] + 1
            at += 1
            filled = 0
            while filled < line_bytes and at < len(document):
                n = document[at]
                at += 1
                count = ((n + 1) if n < 128 else (257 - n)) * unit
                at += unit if n < 128 else count
                filled += count
        pages += 1
    return pages


def read_request(data):
    """The operation, request id and the named operation attributes' first values."""
    _, operation, request_id = struct.unpack(">hhi", data[:8])
    at, found, name = 8, {}, None
    while at < len(data):
        tag = data[at]
        at += 1
        if tag == 0x03:
            break
        if tag < 0x10:
            continue
        length = struct.unpack(">h", data[at:at + 2])[0]
        name = data[at + 2:at + 2 + length].decode() or name
        at += 2 + length
        length = struct.unpack(">h", data[at:at + 2])[0]
        found.setdefault(name, data[at + 2:at + 2 + length])
        at += 2 + length
    return operation, request_id, found, data[at:]


class IppPrinter:
    """An IPP Everywhere label printer in one thread. `answers` change it:
    attributes (a list of (tag, name, values), the printer's attributes),
    refuse_document (a status for Send-Document), printed (the
    job-impressions-completed it reports; None: the pages it got),
    attributes_body (bytes sent after the header of every Get-Printer-Attributes
    answer instead of the attributes; a callable is a generator of pieces,
    sent chunked). It keeps each job's pages counted (jobs) and its document
    (documents)."""

    def __init__(self, **answers):
        self.answers = answers
        self.jobs = {}           # job id: pages received
        self.documents = {}      # job id: the document received
        self.operations = []
        self.lock = threading.Lock()
        printer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_POST(self):
                printer.serve(self)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    @property
    def uri(self):
        return "ipp://127.0.0.1:%d/ipp/print" % self.port

    def pages(self):
        with self.lock:
            return sorted(self.jobs.items())

    @staticmethod
    def body(handler):
        if handler.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(handler.rfile.readline().split(b";")[0], 16)
                if size == 0:
                    handler.rfile.readline()
                    return data
                data += handler.rfile.read(size)
                handler.rfile.readline()
        return handler.rfile.read(int(handler.headers.get("Content-Length", 0)))

    def serve(self, handler):
        # (http.server answers Expect: 100-continue on its own.)
        operation, request_id, found, document = read_request(self.body(handler))
        name = OPERATIONS.get(operation, hex(operation))
        with self.lock:
            self.operations.append(name)
        status, groups = 0, []
        if name == "Get-Printer-Attributes" and "attributes_body" in self.answers:
            return self.send_endless(handler, request_id)
        if name == "Get-Printer-Attributes":
            groups = [(0x04, self.answers.get("attributes") or label_printer_attributes())]
        elif name == "Create-Job":
            with self.lock:
                job = len(self.jobs) + 1
                self.jobs[job] = 0
            groups = [(0x02, [(INTEGER, "job-id", job), (ENUM, "job-state", 3)])]
        elif name == "Send-Document":
            job = struct.unpack(">i", found["job-id"])[0]
            if "refuse_document" in self.answers:
                status = self.answers["refuse_document"]
            else:
                with self.lock:
                    self.jobs[job] = pwg_pages(document)
                    self.documents[job] = document
            groups = [(0x02, [(INTEGER, "job-id", job), (ENUM, "job-state", JOB_PROCESSING)])]
        elif name == "Get-Job-Attributes":
            job = struct.unpack(">i", found["job-id"])[0]
            with self.lock:
                pages = self.jobs.get(job, 0)
            printed = self.answers.get("printed")
            groups = [(0x02, [(ENUM, "job-state", JOB_COMPLETED), (KEYWORD, "job-state-reasons", "job-completed-successfully"),
                              (INTEGER, "job-impressions-completed", pages if printed is None else printed)])]
        answer = struct.pack(">bbhi", 2, 0, status, request_id) + b"\x01" + \
            attribute(CHARSET, "attributes-charset", "utf-8") + attribute(LANGUAGE, "attributes-natural-language", "en")
        for tag, attributes in groups:
            answer += bytes([tag]) + b"".join(attribute(t, n, v) for t, n, v in attributes)
        answer += b"\x03"
        handler.send_response(200)
        handler.send_header("Content-Type", "application/ipp")
        handler.send_header("Content-Length", str(len(answer)))
        handler.end_headers()
        handler.wfile.write(answer)

    def send_endless(self, handler, request_id):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/ipp")
        handler.send_header("Transfer-Encoding", "chunked")
        handler.end_headers()
        head = struct.pack(">bbhi", 2, 0, 0, request_id) + b"\x01" + \
            attribute(CHARSET, "attributes-charset", "utf-8") + attribute(LANGUAGE, "attributes-natural-language", "en")
        try:
            body = self.answers["attributes_body"]
            for piece in _chain([head], [body] if isinstance(body, bytes) else body()):
                handler.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            handler.wfile.write(b"0\r\n\r\n")
        except OSError:
            pass

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def _chain(first, rest):
    yield from first
    yield from rest


class HoldingProxy:
    def __init__(self, target_socket, hold_after):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(8)
        self.port = self.server.getsockname()[1]
        self.target = target_socket
        self.hold_after = hold_after
        self.holding = threading.Event()     # set when the first connection is held
        self.released = threading.Event()
        self.first = True
        self.open = []
        threading.Thread(target=self.run, daemon=True).start()

    def release(self):
        self.released.set()

    def run(self):
        while True:
            try:
                client, _ = self.server.accept()
            except OSError:
                return
            upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            upstream.connect(self.target)
            self.open += [client, upstream]
            limit, self.first = (self.hold_after if self.first else None), False
            threading.Thread(target=self.carry, args=(client, upstream, limit), daemon=True).start()

    def carry(self, client, upstream, limit):
        passed = 0
        try:
            while True:
                ready, _, _ = select.select([client, upstream], [], [], 60)
                if not ready:
                    break
                for s in ready:
                    data = s.recv(65536)
                    if not data:
                        raise EOFError
                    if s is client and limit is not None and passed + len(data) >= limit:
                        upstream.sendall(data[:limit - passed])
                        self.holding.set()
                        self.released.wait(60)
                        upstream.sendall(data[limit - passed:])
                        limit = None
                    elif s is client:
                        upstream.sendall(data)
                        passed += len(data)
                    else:
                        client.sendall(data)
        except (EOFError, OSError):
            pass
        client.close()
        upstream.close()

    def close(self):
        self.released.set()
        self.server.close()
        for s in self.open:
            try:
                s.close()
            except OSError:
                pass


def _listening(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


class ReferencePrinter:
    """ippeveprinter at ipp://localhost:PORT/ipp/print, on a port the kernel
    had free, with a D-Bus of its own for its DNS-SD, its files in ROOT; it
    keeps every document it gets in ROOT/spool (`true` is its print command,
    so a job completes as soon as it is in). `attributes` are the lines of
    its attributes file ("ATTR keyword media-supported ..."). With a
    `keychain` folder it serves TLS with a certificate it makes there for
    localhost. The test runs in a network namespace of its own
    (label_printers.enter_private_network)."""

    def __init__(self, root, attributes, port, keychain=None):
        self.root, self.port = root, port
        self.uri = "ipp://localhost:%d/ipp/print" % port
        os.makedirs(os.path.join(root, "spool"))
        config = os.path.join(root, "attributes.conf")
        with open(config, "w") as out:
            out.write("".join(line + "\n" for line in attributes))
        # The bus prints its address once it listens; ippeveprinter started
        # before that fails to set up its DNS-SD.
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--address=unix:path=%s/bus" % root, "--nofork",
                                     "--print-address=1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if not self.bus.stdout.readline():
            raise RuntimeError("the test's own D-Bus did not start")
        self.bus.stdout.close()
        tls = []
        if keychain:
            os.makedirs(keychain, exist_ok=True)
            tls = ["-K", keychain]
        with open(os.path.join(root, "log"), "w") as log:
            self.process = subprocess.Popen(
                ["ippeveprinter", "-c", shutil.which("true"), *tls, "-n", "localhost", "-k", "-d",
                 os.path.join(root, "spool"), "-p", str(port), "-r", "off", "-a", config, "office"],
                env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS="unix:path=%s/bus" % root),
                stdout=subprocess.DEVNULL, stderr=log)
        end = time.time() + 20
        while not _listening(port):
            if time.time() > end or self.process.poll() is not None:
                self.stop()
                with open(os.path.join(root, "log")) as log:
                    raise RuntimeError("ippeveprinter did not start: " + log.read()[-2000:])
            time.sleep(0.1)

    def documents(self):
        """The documents it has kept, oldest first, as paths."""
        spool = os.path.join(self.root, "spool")
        names = [os.path.join(spool, name) for name in os.listdir(spool)]
        return sorted((n for n in names if os.path.isfile(n)), key=os.path.getmtime)

    def stop(self):
        for process in (self.process, self.bus):
            if process.poll() is None:
                process.terminate()
                process.wait(10)
