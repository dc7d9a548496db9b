#!/usr/bin/env python3
"""A 999-label EAN-13 run to a label printer application, next to
submitting the same pages with its own command: LPrint (started here, in a
network namespace of its own) with a ZPL 203-dpi printer whose device is a
listener taking everything.

    A: tavomire-print --printer ipp://.../zpl --media oe_4x1-label_4x1in --symbology ean13
           --count 999 --quiet 4006381333931 "BRASS HINGE $1.95"
       timed until it ends (the printer has printed every page), with its
       peak resident memory (the child's getrusage, as /usr/bin/time -f %M
       gives it);
    B: lprint submit -d zpl -o media=... -o document-format=image/pwg-raster FILE
       of a PWG raster file of the same 999 pages (the page A sent, decoded
       back from the printer, packed as A packs it and written 999 times),
       timed until its job has reached the printer.

A and B in turn, A B A B ... over PAIRS pairs after one warm-up pair, the
ratio A/B taken pair by pair. Every job of A must bring 999 labels of one
copy each, and the page must read back as its code. Goal: A within 1.5
times B, under 32 MiB resident.

    bench/label_printer_run.py BUILD_DIR [PAIRS]   (as root; needs lprint and time; PAIRS: 21 unless given)

Prints a line of figures, then one JSON object. The figures are printed, not
checked."""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import label_printers as lp  # noqa: E402
from process_timing import spread  # noqa: E402

LABELS = 999
PAIRS = 21
MEDIA = "oe_4x1-label_4x1in"
CODE = "4006381333931"
TEXT = "BRASS HINGE $1.95"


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



def labels_in(job):
    """The labels of a ZPL job: each recalls its graphic once, with one copy;
    -1 for a job with other copies."""
    return job.count(b"^XG") if b"^PQ1" in job and b"^PQ0" not in job else -1


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else PAIRS
    if not lp.have_lprint() or not lp.enter_private_network():
        print(json.dumps({"error": "needs root and lprint"}))
        return 1
    printer = lp.LPrint()
    work = tempfile.mkdtemp(prefix="tavomire-bench-")
    try:
        listener = printer.add("zpl", "zpl_4inch-203dpi-dt")
        command = [os.path.join(build, "tools", "print", "tavomire-print"), "--printer", printer.uri("zpl"),
                   "--media", MEDIA, "--symbology", "ean13", "--count", str(LABELS), "--quiet", "--", CODE, TEXT]
        jobs = 0
        peak_file = os.path.join(work, "peak")

        def program():
            """A once: (seconds, peak resident KiB, its job), the job checked."""
            nonlocal jobs
            # Through time(1): a child of this interpreter would count the
            # interpreter's own resident pages as its peak, which a process
            # keeps across exec; one of time's counts its own few.
            started = time.monotonic()
            status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + command).returncode
            took = time.monotonic() - started
            if status != 0:
                raise RuntimeError("tavomire-print ended with status %d" % status)
            with open(peak_file) as f:
                peak = int(f.read().split()[-1])
            jobs += 1
            got = listener.wait_jobs(jobs, timeout=120)
            if len(got) < jobs or labels_in(got[jobs - 1]) != LABELS:
                raise RuntimeError("the printer did not get %d labels from tavomire-print" % LABELS)
            return took, peak, got[jobs - 1]

        def submit(prepared):
            nonlocal jobs
            started = time.monotonic()
            done = printer.command("submit", "-d", "zpl", "-o", "media=" + MEDIA, "-o",
                                   "document-format=image/pwg-raster", prepared, timeout=300)
            jobs += 1
            got = listener.wait_jobs(jobs, timeout=300)
            took = time.monotonic() - started
            if done.returncode != 0 or len(got) < jobs:
                raise RuntimeError("lprint submit did not reach the printer: " + done.stderr.strip())
            return took

        _, _, job = program()  # the warm-up, whose page B sends
        first = lp.decode_zpl(job[:job.find(b"^XZ") + 3])
        page = first[0][0]
        read = lp.zbar_symbols(page, work)
        if read != ["EAN-13:" + CODE]:
            raise RuntimeError("the page the printer got reads as %s" % read)
        prepared = os.path.join(work, "labels.pwg")
        with open(prepared, "wb") as f:
            f.write(b"RaS2" + pwg_page(page, 203) * LABELS)
        submit(prepared)
        a, b, peaks = [], [], []
        for _ in range(pairs):
            took, peak, _ = program()
            a.append(took)
            peaks.append(peak / 1024)
            b.append(submit(prepared))
        report = {
            "labels": LABELS, "pairs": pairs, "load_average": os.getloadavg(), "cpus": os.cpu_count(),
            "page_dots": [len(page[0]), len(page)], "page_reads": read,
            "program_s": spread(a, 1.0, "%.3f"), "lprint_submit_s": spread(b, 1.0, "%.3f"),
            "ratio": spread([x / y for x, y in zip(a, b)], 1.0, "%.2f"),
            "program_peak_rss_mib": spread(peaks, 1.0, "%.1f"),
        }
        print("program %s s, peak %s MiB; lprint submit %s s; ratio %s" % (
            report["program_s"]["text"], report["program_peak_rss_mib"]["text"], report["lprint_submit_s"]["text"],
            report["ratio"]["text"]), file=sys.stderr)
        print(json.dumps(report))
    finally:
        printer.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
