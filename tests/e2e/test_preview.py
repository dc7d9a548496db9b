#!/usr/bin/env python3
"""End-to-end test of tavomire-preview: a label run captured as the label
program prints it, rendered by the real binary to PNG and PDF, and read back
with the stock decoder zbarimg (the PDF through pdftoppm)."""
import os
import shutil
import subprocess
import sys
import tempfile

BUILD = os.environ.get("TAVOMIRE_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
PREVIEW = os.path.join(BUILD, "tools", "preview", "tavomire-preview")

# Code 39 characters used below: nine elements, 1 = wide.
CODE39 = {"*": "010010100", "1": "100100001", "2": "001100001", "3": "101100000",
          "A": "100001001", "B": "001001001", "-": "010000101"}


def label_run(code, text, count):
    """A size-1 run (narrow 1, wide 3, spaces 1 wider), byte for byte."""
    framed = code if code.startswith("*") else "*" + code
    framed = framed if framed.endswith("*") else framed + "*"
    columns = bytearray()
    for ch in framed:
        for i, element in enumerate(CODE39[ch] + "0"):
            width = 3 if element == "1" else 1
            columns += b"\xff" * width if i % 2 == 0 else b"\x00" * (width + 1)
    out = bytearray()
    for _ in range(count):
        out += b"\x1b3\x1c" + (text or "  ").encode("cp437") + b"\r\n\x1b3\x16"
        for _ in range(5):
            out += bytes([27, 42, 1, len(columns) % 256, len(columns) // 256]) + columns + b"\r\n"
        out += b"\x1b3\x04 \r\n\x1b3J" + code.encode("cp437") + b"\r\n"
    return bytes(out + b"\x1b2")


def run(*args):
    return subprocess.run([PREVIEW, *args], capture_output=True, text=True, timeout=120)


def zbarimg(path):
    result = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Scode39.enable", path],
                            capture_output=True, text=True, timeout=60)
    return result.stdout.split("\n")[:-1]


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
        expect(os.path.getsize(stream) > 0, "stream written")

        help_run = run("--help")
        expect(help_run.returncode == 0 and "Usage: tavomire-preview" in help_run.stdout, "--help")

        png = os.path.join(work, "labels.png")
        checked = run("--check", stream, png)
        expect(checked.returncode == 0, f"--check exit status {checked.returncode}: {checked.stderr}")
        expect(checked.stdout.splitlines() == [
            f"wrote {png}",
            'bar code 1 (page 1): "123"',
            'bar code 2 (page 1): "123"',
            'bar code 3 (page 1): "AB-12"',
        ], "--check output:\n" + checked.stdout)
        # zbarimg reports each distinct symbol of an image once.
        expect(sorted(zbarimg(png)) == ["123", "AB-12"], f"zbarimg on the PNG: {zbarimg(png)}")

        pdf = os.path.join(work, "labels.pdf")
        written = run(stream, pdf)
        expect(written.returncode == 0, f"PDF exit status {written.returncode}: {written.stderr}")
        if shutil.which("pdftoppm"):
            subprocess.run(["pdftoppm", "-r", "300", "-png", pdf, os.path.join(work, "pdfpage")],
                           check=True, timeout=120)
            pages = sorted(p for p in os.listdir(work) if p.startswith("pdfpage"))
            expect(len(pages) == 1, f"PDF pages: {pages}")
            expect(sorted(zbarimg(os.path.join(work, pages[0]))) == ["123", "AB-12"],
                   "zbarimg on the PDF page")

        with open(stream, "ab") as f:
            f.write(b"\x1b*\x01\x69\x00\xff\xff\xff")
        truncated = run(stream, png)
        expect(truncated.returncode == 1, f"truncated stream exit status {truncated.returncode}")
        offset = os.path.getsize(stream) - 8
        expect(f"{stream}: offset {offset}: the stream ends inside ESC * 1" in truncated.stderr,
               "truncated stream message: " + truncated.stderr)

        missing = run(os.path.join(work, "absent.prn"), png)
        expect(missing.returncode == 1 and "No such file or directory" in missing.stderr,
               "missing input: " + missing.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
