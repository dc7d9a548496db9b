"""End-to-end test of tavomire-preview: a label run captured as the label
program prints it, rendered by the real binary to PNG and PDF, and read back
with the stock decoder zbarimg (the PDF through pdftoppm); a truncated stream
and a missing input are refused with their messages."""
import os
import shutil
import subprocess
import tempfile
import unittest

from printer_bytes import label_run
from tmux_harness import build_dir

# Two labels of 123 and one of AB-12, at size 1.
STREAM = label_run("123", "1.95", count=2) + label_run("AB-12")


def preview_tool():
    return os.path.join(build_dir(), "tools", "preview", "tavomire-preview")


def run(*args):
    return subprocess.run([preview_tool(), *args], capture_output=True, text=True, timeout=120)


def zbarimg(path):
    result = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Scode39.enable", path],
                            capture_output=True, text=True, timeout=60)
    return result.stdout.split("\n")[:-1]


class Preview(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.access(preview_tool(), os.X_OK), "tavomire-preview not built at " + preview_tool())
        work = tempfile.TemporaryDirectory(prefix="preview_e2e_")
        self.addCleanup(work.cleanup)
        self.work = work.name
        self.stream = os.path.join(self.work, "LPT1.PRN")
        with open(self.stream, "wb") as f:
            f.write(STREAM)

    def test_help(self):
        result = run("--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Usage: tavomire-preview", result.stdout)

    def test_check_reads_every_bar_code_and_zbarimg_reads_the_png(self):
        png = os.path.join(self.work, "labels.png")
        checked = run("--check", self.stream, png)
        self.assertEqual(checked.returncode, 0, checked.stderr)
        self.assertEqual(checked.stdout.splitlines(), [
            "wrote " + png,
            'bar code 1 (page 1): "123"',
            'bar code 2 (page 1): "123"',
            'bar code 3 (page 1): "AB-12"',
        ])
        # zbarimg reports each distinct symbol of an image once.
        self.assertEqual(sorted(zbarimg(png)), ["123", "AB-12"])

    def test_the_pdf_is_one_page_that_zbarimg_reads(self):
        pdf = os.path.join(self.work, "labels.pdf")
        written = run(self.stream, pdf)
        self.assertEqual(written.returncode, 0, written.stderr)
        if not shutil.which("pdftoppm"):
            self.skipTest("pdftoppm is not installed")
        subprocess.run(["pdftoppm", "-r", "300", "-png", pdf, os.path.join(self.work, "pdfpage")],
                       check=True, timeout=120)
        pages = sorted(p for p in os.listdir(self.work) if p.startswith("pdfpage"))
        self.assertEqual(len(pages), 1, pages)
        self.assertEqual(sorted(zbarimg(os.path.join(self.work, pages[0]))), ["123", "AB-12"])

    def test_a_truncated_stream_names_the_offset_of_its_last_command(self):
        with open(self.stream, "ab") as f:
            f.write(b"\x1b*\x01\x69\x00\xff\xff\xff")
        truncated = run(self.stream, os.path.join(self.work, "labels.png"))
        self.assertEqual(truncated.returncode, 1)
        offset = os.path.getsize(self.stream) - 8
        self.assertIn("%s: offset %d: the stream ends inside ESC * 1" % (self.stream, offset), truncated.stderr)

    def test_a_missing_input_is_named(self):
        missing = run(os.path.join(self.work, "absent.prn"), os.path.join(self.work, "labels.png"))
        self.assertEqual(missing.returncode, 1)
        self.assertIn("No such file or directory", missing.stderr)


if __name__ == "__main__":
    unittest.main()
