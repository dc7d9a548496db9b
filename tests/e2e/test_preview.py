#!/usr/bin/env python3
"""End-to-end test of tavomire-preview: label runs captured as the label
program prints them, rendered by the real binary to PNG and PDF and read back
with the stock decoder zbarimg (the PDF through pdftoppm), the PDF page size
read with pdfinfo, and the binary's behaviour with outputs that fail and
inputs that never end (bounded by a small `ulimit -v`)."""
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile

BUILD = os.environ.get("TAVOMIRE_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PREVIEW = os.path.join(BUILD, "tools", "preview", "tavomire-preview")

# Code 39 characters used below: nine elements, 1 = wide.
CODE39 = {"*": "010010100", "1": "100100001", "2": "001100001", "3": "101100000",
          "A": "100001001", "B": "001001001", "-": "010000101"}
# Size: strips, narrow and wide columns, columns added to each space.
SIZES = {1: (5, 1, 3, 1), 5: (8, 2, 8, 2)}


def label_run(code, text, count, size=1):
    """`count` labels of `code`, byte for byte as the label program prints them."""
    strips, narrow, wide, extra = SIZES[size]
    framed = code if code.startswith("*") else "*" + code
    framed = framed if framed.endswith("*") else framed + "*"
    columns = bytearray()
    for ch in framed:
        for i, element in enumerate(CODE39[ch] + "0"):
            width = wide if element == "1" else narrow
            columns += b"\xff" * width if i % 2 == 0 else b"\x00" * (width + extra)
    out = bytearray()
    for _ in range(count):
        out += b"\x1b3\x1c" + (text or "  ").encode("cp437") + b"\r\n\x1b3\x16"
        for _ in range(strips):
            out += bytes([27, 42, 1, len(columns) % 256, len(columns) // 256]) + columns + b"\r\n"
        out += b"\x1b3\x04 \r\n\x1b3J" + code.encode("cp437") + b"\r\n"
    return bytes(out + b"\x1b2")


def run(*args, stdin=None, limit_kib=None, stdout=subprocess.PIPE):
    """The preview; `stdin` bytes or a file; its address space limited as by `ulimit -v`."""
    def limit():
        if limit_kib:
            resource.setrlimit(resource.RLIMIT_AS, (limit_kib * 1024, limit_kib * 1024))
    feed = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": stdin}
    return subprocess.run([PREVIEW, *args], stdout=stdout, stderr=subprocess.PIPE, timeout=120, preexec_fn=limit,
                          **feed)


def text(result):
    return result.stdout.decode() if result.stdout else "", result.stderr.decode()


def zbarimg(path):
    result = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Scode39.enable", path],
                            capture_output=True, text=True, timeout=60)
    return result.stdout.split("\n")[:-1]


def sanitized_build():
    """AddressSanitizer reserves terabytes of address space: no ulimit -v there."""
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
            return "TAVOMIRE_SANITIZE:BOOL=ON" in cache.read()
    except OSError:
        return False


def main():
    failures = []

    def expect(condition, what):
        if not condition:
            failures.append(what)
            print("FAIL:", what)

    if not os.access(PREVIEW, os.X_OK):
        print("tavomire-preview not built at", PREVIEW)
        return 1
    work = tempfile.mkdtemp(prefix="preview_e2e_")
    try:
        stream = os.path.join(work, "LPT1.PRN")
        with open(stream, "wb") as f:
            f.write(label_run("123", "1.95", 2) + label_run("AB-12", "", 1))

        out, _ = text(run("--help"))
        expect("Usage: tavomire-preview" in out, "--help")

        png = os.path.join(work, "labels.png")
        checked = run("--check", stream, png)
        out, err = text(checked)
        expect(checked.returncode == 0, f"--check exit status {checked.returncode}: {err}")
        expect(out.splitlines() == [
            f"wrote {png}",
            'bar code 1 (page 1): "123"',
            'bar code 2 (page 1): "123"',
            'bar code 3 (page 1): "AB-12"',
        ], "--check output:\n" + out)
        # zbarimg reports each distinct symbol of an image once.
        expect(sorted(zbarimg(png)) == ["123", "AB-12"], f"zbarimg on the PNG: {zbarimg(png)}")

        # The PDF page is the paper: 8 x 11 inches, or what the options say.
        pdf = os.path.join(work, "labels.pdf")
        for options, points in (([], "576 x 792"), (["--paper-width", "4", "--page-length=6"], "288 x 432")):
            written = run(*options, stream, pdf)
            expect(written.returncode == 0, f"PDF exit status {written.returncode}: {text(written)[1]}")
            info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60).stdout
            expect(re.search(r"^Page size: +" + points + " pts", info, re.M), f"PDF {options}: {info}")
        subprocess.run(["pdftoppm", "-r", "300", "-png", pdf, os.path.join(work, "pdfpage")], check=True, timeout=120)
        pages = sorted(p for p in os.listdir(work) if p.startswith("pdfpage"))
        expect(len(pages) == 1, f"PDF pages: {pages}")
        expect(sorted(zbarimg(os.path.join(work, pages[0]))) == ["123", "AB-12"], "zbarimg on the PDF page")

        # A symbol past the paper's edge cannot be scanned as printed.
        wide = os.path.join(work, "wide.prn")
        with open(wide, "wb") as f:
            f.write(label_run("A1B2-3AB1", "", 1, size=5))
        past = run("--check", "--paper-width", "4", wide)
        out, err = text(past)
        expect(past.returncode == 3, f"symbol past the edge: exit status {past.returncode}")
        expect(out.startswith("bar code 1 (page 1): not on the paper: it reaches 0.62 inches past the right edge"),
               "symbol past the edge: " + out)

        # Output errors are errors: the listing lost to a full device, a page
        # written through a link to it.
        with open("/dev/full", "wb") as full:
            lost = run("--check", stream, stdout=full)
        expect(lost.returncode == 1 and "cannot write standard output: No space left on device" in lost.stderr.decode(),
               f"--check > /dev/full: {lost.returncode} {lost.stderr}")
        os.symlink("/dev/full", os.path.join(work, "full.pdf"))
        lost = run(stream, os.path.join(work, "full.pdf"))
        expect(lost.returncode == 1 and "No space left on device" in lost.stderr.decode(), "PDF to /dev/full")

        # Input that never ends: /dev/zero stops at its first byte, a long
        # pipe of labels goes through in flat memory, both within 120 MiB of
        # address space (a 999-label run of the widest code is 19.7 MB).
        limit = None if sanitized_build() else 120 * 1024
        zero_message = "offset 0: control byte 0 is not a command this printer stream uses"
        for args in (["/dev/zero", png], ["--check", "/dev/zero"], ["-", png], ["--check", "-"]):
            with open("/dev/zero", "rb") as zero:
                zeros = run(*args, stdin=zero, limit_kib=limit)
            expect(zeros.returncode == 1 and zero_message in zeros.stderr.decode(),
                   f"{args}: {zeros.returncode} {zeros.stderr}")
        long_run = label_run("A1B2-3AB1A1B2-3AB1A1B2-3AB1A1B2-3AB1A1B2-3AB1A1B2", "", 999, size=5)
        piped = run("--check", "-", pdf, stdin=long_run, limit_kib=limit)
        out, err = text(piped)
        expect(piped.returncode == 3 and out.count("not on the paper") == 999 and f"wrote {pdf}" in out,
               f"999 labels through a pipe: {piped.returncode} {err}")
        piped = run("--dpi", "72", "-", os.path.join(work, "piped.png"), stdin=long_run[:len(long_run) // 999 * 50],
                    limit_kib=limit)
        pngs = sorted(p for p in os.listdir(work) if p.startswith("piped-"))
        expect(piped.returncode == 0 and pngs[0] == "piped-001.png" and len(pngs) > 1,
               f"PNG pages from a pipe: {piped.returncode} {pngs[:3]} {piped.stderr}")

        with open(stream, "ab") as f:
            f.write(b"\x1b*\x01\x69\x00\xff\xff\xff")
        truncated = run(stream, png)
        offset = os.path.getsize(stream) - 8
        expect(truncated.returncode == 1, f"truncated stream exit status {truncated.returncode}")
        expect(f"{stream}: offset {offset}: the stream ends inside ESC * 1" in truncated.stderr.decode(),
               "truncated stream message: " + truncated.stderr.decode())

        missing = run(os.path.join(work, "absent.prn"), png)
        expect(missing.returncode == 1 and "No such file or directory" in missing.stderr.decode(),
               "missing input: " + missing.stderr.decode())
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
