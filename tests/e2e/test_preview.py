"""End-to-end test of tavomire-preview: label runs captured as the label
program prints them, rendered by the real binary to PNG and PDF and read back
with the stock decoder zbarimg (the PDF through pdftoppm), the PDF page size
read with pdfinfo; a truncated stream and a missing input are refused with
their messages; output that cannot be written fails; input that never ends
costs neither time nor memory (bounded by a small `ulimit -v`), and a hostile
stream that overprints ink ends with a message within a measured peak."""
import os
import re
import resource
import subprocess
import tempfile
import unittest

from printer_bytes import label_run
from tmux_harness import build_dir

# Two labels of 123 and one of AB-12, at size 1.
STREAM = label_run("123", "1.95", count=2) + label_run("AB-12")
# 999 labels of a 49-character code at size 5: 19.6 MB, 20.4 inches wide.
LONG_CODE = "A1B2-3AB1A1B2-3AB1A1B2-3AB1A1B2-3AB1A1B2-3AB1A1B2"
# Address space allowed where the memory must stay flat (ulimit -v).
LIMIT_KIB = 120 * 1024
# The most memory the preview may take for any stream.
BOUND_KIB = 256 * 1024


def preview_tool():
    return os.path.join(build_dir(), "tools", "preview", "tavomire-preview")


def sanitized_build():
    """AddressSanitizer reserves terabytes of address space: no ulimit -v there."""
    try:
        with open(os.path.join(build_dir(), "CMakeCache.txt")) as cache:
            return "TAVOMIRE_SANITIZE:BOOL=ON" in cache.read()
    except OSError:
        return False


def run(*args, stdin=None, limit_kib=None, stdout=subprocess.PIPE):
    """The preview; `stdin` bytes or a file; its address space limited as by `ulimit -v`."""
    def limit():
        if limit_kib and not sanitized_build():
            resource.setrlimit(resource.RLIMIT_AS, (limit_kib * 1024, limit_kib * 1024))
    feed = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": stdin}
    result = subprocess.run([preview_tool(), *args], stdout=stdout, stderr=subprocess.PIPE, timeout=120,
                            preexec_fn=limit, **feed)
    result.stdout = result.stdout.decode() if result.stdout else ""
    result.stderr = result.stderr.decode()
    return result


def peak_run(*args):
    """The preview run to its end within BOUND_KIB of address space (ulimit -v): its
    status, its standard error and its peak resident memory (VmHWM) in KiB."""
    def limit():
        if not sanitized_build():
            resource.setrlimit(resource.RLIMIT_AS, (BOUND_KIB * 1024, BOUND_KIB * 1024))
    with tempfile.TemporaryFile() as err:
        child = subprocess.Popen([preview_tool(), *args], stdout=subprocess.DEVNULL, stderr=err, preexec_fn=limit)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        return child.returncode, err.read().decode(), usage.ru_maxrss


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

    def path(self, name):
        return os.path.join(self.work, name)

    def test_help(self):
        result = run("--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Usage: tavomire-preview", result.stdout)

    def test_check_reads_every_bar_code_and_zbarimg_reads_the_png(self):
        png = self.path("labels.png")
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

    def test_the_pdf_page_is_the_paper_and_zbarimg_reads_it(self):
        pdf = self.path("labels.pdf")
        for options, points in (([], "576 x 792"), (["--paper-width", "4", "--page-length=6"], "288 x 432")):
            written = run(*options, self.stream, pdf)
            self.assertEqual(written.returncode, 0, written.stderr)
            info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60).stdout
            self.assertRegex(info, re.compile(r"^Pages: +1$", re.M))
            self.assertRegex(info, re.compile(r"^Page size: +%s pts" % points, re.M))
        subprocess.run(["pdftoppm", "-r", "300", "-png", pdf, self.path("pdfpage")], check=True, timeout=120)
        pages = sorted(p for p in os.listdir(self.work) if p.startswith("pdfpage"))
        self.assertEqual(len(pages), 1, pages)
        self.assertEqual(sorted(zbarimg(self.path(pages[0]))), ["123", "AB-12"])

    def test_a_symbol_past_the_paper_edge_fails_the_check(self):
        with open(self.stream, "wb") as f:
            f.write(label_run("A1B2-3AB1", size=5))  # 4.6 inches to its last bar
        past = run("--check", "--paper-width", "4", self.stream)
        self.assertEqual(past.returncode, 3, past.stderr)
        self.assertEqual(past.stdout.splitlines(), [
            "bar code 1 (page 1): not on the paper: it reaches 0.62 inches past the right edge of the 4.00-inch paper",
            "1 of 1 bar codes are not wholly on the paper",
        ])

    def test_the_check_reads_across_the_middle_and_warns_of_a_short_quiet_zone(self):
        # Dots of 0.03 inch run the bars of size 1 together across their middle.
        blurred = run("--check", "--dot-diameter", "0.03", self.stream)
        self.assertEqual(blurred.returncode, 3, blurred.stderr)
        self.assertEqual(blurred.stdout.splitlines()[-1], "3 of 3 bar codes cannot be read")
        short = run("--check", "--left-margin", "0.05", self.stream)
        self.assertEqual(short.returncode, 0, short.stderr)
        self.assertEqual(short.stdout.splitlines()[0], 'bar code 1 (page 1): "123"')
        self.assertEqual(short.stderr.count("the quiet zone left of it is 0.04 inches on the paper, less than 10 "
                                            "narrow elements (0.11 inches)"), 3)

    def test_output_that_cannot_be_written_fails(self):
        # The listing lost to a full device.
        with open("/dev/full", "wb") as full:
            lost = run("--check", self.stream, stdout=full)
        self.assertEqual(lost.returncode, 1)
        self.assertIn("tavomire-preview: cannot write to standard output: No space left on device", lost.stderr)
        # A page written through a link to it; the device stays.
        os.symlink("/dev/full", self.path("full.pdf"))
        lost = run(self.stream, self.path("full.pdf"))
        self.assertEqual(lost.returncode, 1)
        self.assertIn("cannot write %s: No space left on device" % self.path("full.pdf"), lost.stderr)
        self.assertTrue(os.path.exists("/dev/full"))

    def test_dev_zero_stops_at_its_first_byte(self):
        for args in (["/dev/zero", self.path("labels.png")], ["--check", "/dev/zero"], ["-", self.path("labels.png")],
                     ["--check", "-"]):
            with self.subTest(args=args), open("/dev/zero", "rb") as zero:
                zeros = run(*args, stdin=zero, limit_kib=LIMIT_KIB)
                self.assertEqual(zeros.returncode, 2)
                self.assertIn("offset 0: control byte 0 is not a command this printer stream uses", zeros.stderr)
                self.assertFalse(os.path.exists(self.path("labels.png")))

    def test_a_long_stream_through_a_pipe_goes_in_flat_memory(self):
        labels = label_run(LONG_CODE, count=999, size=5)
        pdf = self.path("labels.pdf")
        piped = run("--check", "-", pdf, stdin=labels, limit_kib=LIMIT_KIB)
        self.assertEqual(piped.returncode, 3, piped.stderr)  # the code runs past the paper's edge
        self.assertEqual(piped.stdout.count("not on the paper"), 999)
        self.assertIn("wrote " + pdf, piped.stdout)
        # PNG pages are counted first: the pipe is kept for a second reading.
        piped = run("--dpi", "72", "-", self.path("piped.png"), stdin=label_run(LONG_CODE, count=50, size=5),
                    limit_kib=LIMIT_KIB)
        self.assertEqual(piped.returncode, 0, piped.stderr)
        pages = sorted(p for p in os.listdir(self.work) if p.startswith("piped-"))
        self.assertEqual(pages, ["piped-%03d.png" % n for n in range(1, 8)])

    def test_a_hostile_stream_ends_with_a_message_within_the_bound(self):
        # 40 MB of strips of alternating columns, printed over each other on one line.
        columns = bytes([0xFF, 0x00]) * 4000
        strip = b"\x1b*\x01" + len(columns).to_bytes(2, "little") + columns + b"\r"
        with open(self.stream, "wb") as f:
            f.write(b"\x1b3\x16" + strip * 5000 + b"\n")
        for output in ("labels.png", "labels.pdf", None):
            with self.subTest(output=output):
                args = ["--check", self.stream] if output is None else [self.stream, self.path(output)]
                status, stderr, peak_kib = peak_run(*args)
                self.assertEqual(status, 1, stderr)
                self.assertIn("%s: page 1 holds more ink than the preview draws at once" % self.stream, stderr)
                self.assertIn("no output file is written", stderr)
                self.assertEqual(os.listdir(self.work), ["LPT1.PRN"])
                if not sanitized_build():  # AddressSanitizer keeps freed memory for a while
                    self.assertLess(peak_kib, BOUND_KIB)

    def test_a_tall_page_is_written_within_the_bound(self):
        # A 1000-inch page at 1600 dpi: 1.6 million rows, nearly all blank, 134 MB of PNG.
        with open(self.stream, "wb") as f:
            f.write(b"A\r\n")
        status, stderr, peak_kib = peak_run("--page-length", "1000", "--dpi", "1600", self.stream, self.path("a.png"))
        self.assertEqual(status, 0, stderr)
        self.assertGreater(os.path.getsize(self.path("a.png")), 100 * 1000 * 1000)
        if not sanitized_build():
            self.assertLess(peak_kib, BOUND_KIB)

    def test_a_truncated_stream_names_the_offset_of_its_last_command(self):
        with open(self.stream, "ab") as f:
            f.write(b"\x1b*\x01\x69\x00\xff\xff\xff")
        truncated = run(self.stream, self.path("labels.png"))
        self.assertEqual(truncated.returncode, 2)
        offset = os.path.getsize(self.stream) - 8
        self.assertIn("%s: offset %d: the stream ends inside ESC * 1" % (self.stream, offset), truncated.stderr)

    def test_a_missing_input_is_named(self):
        missing = run(self.path("absent.prn"), self.path("labels.png"))
        self.assertEqual(missing.returncode, 2)
        self.assertIn("No such file or directory", missing.stderr)


if __name__ == "__main__":
    unittest.main()
