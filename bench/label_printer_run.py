#!/usr/bin/env python3
"""A 999-label run to a label printer application, next to submitting the
same pages by hand: LPrint (started here, in a network namespace of its own)
with a ZPL 203-dpi printer whose device is a listener taking everything.
tavomire-print --count 999 is timed until it ends (the printer has printed
every page), with its peak resident memory; then `lprint submit` of a
prepared PWG raster file of the same 999 pages (one page the program sent,
decoded back from the printer and written 999 times) is timed
until its job has reached the printer; the best of five of each. Prints one
JSON object. Goal: the program within 1.5 times lprint submit, with under
32 MiB resident.

    bench/label_printer_run.py BUILD_DIR      (as root; needs lprint)"""
import json
import os
import resource
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import label_printers as lp  # noqa: E402

LABELS = 999
ROUNDS = 5   # the best of five of each
MEDIA = "oe_4x1-label_4x1in"


def pwg_page(rows, dpi):
    """One black_1 PWG raster page of the rows (lists of booleans), packed as
    the program packs its pages (repeated rows once, runs of bytes), with the
    header fields it writes."""
    width = len(rows[0])
    per_line = (width + 7) // 8
    header = bytearray(1796)

    def put(at, value):
        header[at:at + 4] = struct.pack(">I", value)

    put(276, dpi), put(280, dpi), put(340, 1)
    put(352, round(width * 72 / dpi)), put(356, round(len(rows) * 72 / dpi))
    put(372, width), put(376, len(rows)), put(384, 1), put(388, 1), put(392, per_line), put(400, 3), put(420, 1)
    put(456, 1), put(460, 1)
    header[1732:1732 + len(MEDIA)] = MEDIA.encode()
    data = bytearray()
    lines = [bytes(sum(1 << (7 - k) for k in range(8) if x + k < width and row[x + k]) for x in range(0, width, 8))
             for row in rows]
    y = 0
    while y < len(lines):
        repeat = 1
        while y + repeat < len(lines) and repeat < 256 and lines[y + repeat] == lines[y]:
            repeat += 1
        data.append(repeat - 1)
        line, x = lines[y], 0
        while x < per_line:
            same = 1
            while x + same < per_line and same < 128 and line[x + same] == line[x]:
                same += 1
            if same > 1:
                data += bytes([same - 1, line[x]])
            else:
                literal = 1
                while x + literal < per_line and literal < 128 and not (
                        x + literal + 1 < per_line and line[x + literal] == line[x + literal + 1]):
                    literal += 1
                data.append(0 if literal == 1 else 257 - literal)
                data += line[x:x + literal]
                same = literal
            x += same
        y += repeat
    return bytes(header) + bytes(data)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    if not lp.have_lprint() or not lp.enter_private_network():
        print(json.dumps({"error": "needs root and lprint"}))
        return 1
    printer = lp.LPrint()
    try:
        listener = printer.add("zpl", "zpl_4inch-203dpi-dt")
        command = [os.path.join(build, "tools", "print", "tavomire-print"), "--printer", printer.uri("zpl"),
                   "--media", MEDIA, "--count", str(LABELS), "--quiet", "WIDGET-12345", "BRASS HINGE $1.95"]
        program_s, peak, statuses = [], 0, []
        for _ in range(ROUNDS):
            started = time.monotonic()
            child = subprocess.Popen(command)
            _, status, usage = os.wait4(child.pid, 0)
            program_s.append(time.monotonic() - started)
            statuses.append(os.waitstatus_to_exitcode(status))
            peak = max(peak, usage.ru_maxrss)
        jobs = listener.wait_jobs(ROUNDS, timeout=120)
        job = jobs[0] if jobs else b""
        # Every label recalls its graphic once, with one copy; the first is decoded.
        printed = job.count(b"^XG") if b"^PQ1" in job and b"^PQ0" not in job else -1
        first = lp.decode_zpl(job[:job.find(b"^XZ") + 3])

        work = tempfile.mkdtemp(prefix="tavomire-bench-")
        prepared = os.path.join(work, "labels.pwg")
        with open(prepared, "wb") as f:
            f.write(b"RaS2" + pwg_page(first[0][0], 203) * LABELS)
        submit_s = []
        for round in range(ROUNDS):
            started = time.monotonic()
            printer.command("submit", "-d", "zpl", "-o", "media=" + MEDIA, "-o", "document-format=image/pwg-raster",
                            prepared, timeout=300)
            listener.wait_jobs(ROUNDS + round + 1, timeout=300)
            submit_s.append(time.monotonic() - started)
        print(json.dumps({
            "labels": LABELS, "exit_statuses": statuses, "labels_at_printer": printed,
            "program_s": min(program_s), "program_peak_rss_mib": peak / 1024,
            "lprint_submit_s": min(submit_s), "ratio": min(program_s) / min(submit_s)}))
    finally:
        printer.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
