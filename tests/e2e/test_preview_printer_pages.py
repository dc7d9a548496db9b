#!/usr/bin/env python3
"""tavomire-preview --media: the pages a rendered printer gets for the labels
of a capture. A list printed to a capture file, previewed for label stock at
203 and 300 dpi, gives the very PNG files tavomire-print --format png writes
for the same list, with the same layout notes; on a letter sheet copies of a
label are tiled and another label starts a sheet of its own; a capture whose
label cannot be read back, or does not fit, is refused naming the label, and
nothing is written."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from label_files import read_png
from test_print_label_files import run_print, zbar_symbols

PREVIEW = os.path.abspath(os.path.join(os.environ.get("TAVOMIRE_BUILD_DIR", "../../build"), "tools", "preview",
                                       "tavomire-preview"))

LIST = ("code,text,count,size\n"
        "4006381333931,FRESH BREAD $1.95,2,\n"
        "ABC-123,,1,3\n"
        "Q-7,   BLANKS BEFORE,1,\n"
        "SKU-2027-001,TWELVE CHARS,1,2\n"
        "036000291452,UPC LINE,1,5\n")


def run_preview(*args):
    return subprocess.run([PREVIEW, *args], capture_output=True, text=True, timeout=120)


def labels_across(page, gap):
    """How many groups of inked columns, apart by at least `gap` white ones, the page holds."""
    ink = 0
    for row in page.rows:
        ink |= int.from_bytes(row, "big")
    columns = [x for x in range(page.width) if ink >> (len(page.rows[0]) * 8 - 1 - x) & 1]
    return sum(1 for a, b in zip([-gap - 1] + columns, columns) if b - a > gap)


def notes(stderr):
    """The layout's notes of the labels, without the words that name them."""
    return sorted(re.sub(r"^.*?(line \d+|label \d+ \(from byte \d+\)): ", "", line)
                  for line in stderr.splitlines() if "does not fit" in line or "too long" in line)


class PreviewOfPrinterPages(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.access(PREVIEW, os.X_OK), "tavomire-preview not built at " + PREVIEW)
        self.work = tempfile.mkdtemp(prefix="tavomire-preview-pages-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.capture = self.path("LPT1.PRN")

    def path(self, *names):
        return os.path.join(self.work, *names)

    def folder(self, name):
        os.makedirs(self.path(name))
        return self.path(name)

    def print_capture(self, *args):
        r = run_print("-o", self.capture, *args)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_the_pages_are_those_tavomire_print_writes_for_the_same_list(self):
        listing = self.path("list.csv")
        with open(listing, "w") as f:
            f.write(LIST)
        self.print_capture("--from", listing)
        noted = []
        cases = [("oe_2x1-label_2x1in", 203, "auto"), ("oe_2x1-label_2x1in", 300, "auto"),
                 ("oe_4x1-label_4x1in", 300, "auto"), ("na_index-4x6_4x6in", 203, "code128")]
        for media, dpi, symbology in cases:
            with self.subTest(media=media, dpi=dpi, symbology=symbology):
                expected, got = self.folder("print-%s-%d" % (media, dpi)), self.folder("preview-%s-%d" % (media, dpi))
                options = ["--media", media, "--resolution", str(dpi), "--symbology", symbology]
                printed = run_print("--format", "png", "-o", os.path.join(expected, "labels.png"), "--from", listing,
                                    *options)
                self.assertEqual(printed.returncode, 0, printed.stderr)
                r = run_preview(*options, self.capture, os.path.join(got, "labels.png"))
                self.assertEqual(r.returncode, 0, r.stderr)
                names = sorted(os.listdir(expected))
                self.assertEqual(names, ["labels-%03d.png" % n for n in range(1, 7)])
                self.assertEqual(sorted(os.listdir(got)), names)
                self.assertEqual(r.stdout.split(), [w for n in names for w in ("wrote", os.path.join(got, n))])
                for name in names:
                    with open(os.path.join(expected, name), "rb") as a, open(os.path.join(got, name), "rb") as b:
                        self.assertEqual(a.read(), b.read(), name)
                self.assertEqual(notes(r.stderr), notes(printed.stderr))
                noted += notes(r.stderr)
        self.assertTrue(noted, "a size that does not fit is noted")

    def test_copies_tile_a_sheet_and_labels_without_bar_codes_are_pages_too(self):
        self.print_capture("--count", "3", "P-1", "TEXT")
        self.print_capture("--no-bar-codes", "--count", "3", "P-1", "TEXT ONLY")
        r = run_preview("--media", "oe_2x1-label_2x1in", self.capture, self.path("label.png"))
        self.assertEqual(r.returncode, 0, r.stderr)
        pages = sorted(n for n in os.listdir(self.work) if n.startswith("label-"))
        self.assertEqual(pages, ["label-%03d.png" % n for n in range(1, 7)])
        for name in pages[:3]:
            self.assertEqual(zbar_symbols(self.path(name)), ["CODE-39:P-1"])
        for name in pages[3:]:
            self.assertEqual(zbar_symbols(self.path(name)), [])
        # A letter sheet takes the bar-coded labels on one page, the text-only ones on the next.
        r = run_preview("--media", "na_letter_8.5x11in", "--resolution", "300", self.capture, self.path("sheet.png"))
        self.assertEqual(r.returncode, 0, r.stderr)
        sheets = sorted(n for n in os.listdir(self.work) if n.startswith("sheet-"))
        self.assertEqual(sheets, ["sheet-001.png", "sheet-002.png"])
        for name in sheets:
            self.assertEqual(labels_across(read_png(self.path(name)), 30), 3, name)
        self.assertEqual(zbar_symbols(self.path(sheets[0])), ["CODE-39:P-1"])

    def test_a_label_that_cannot_be_read_back_or_laid_out_is_named_and_nothing_is_written(self):
        self.print_capture("--count", "2", "ABC-123", "TEXT")
        with open(self.capture, "rb") as f:
            good = f.read()
        second = good.index(b"\x1b3\x1c", 1)
        strip = good.index(b"\x1b*\x01", second) + 5  # the columns of the second label's first strip
        flipped = bytearray(good)
        flipped[strip] ^= 0xFF
        out = self.path("out.png")
        # the capture, the options, the exit status, the words
        cases = [
            (bytes(flipped), [], 2, 'LPT1.PRN: label 2 (from byte %d) cannot be recovered: its strips of bars are '
                                    'not all alike' % second),
            (good.replace(b"ABC-123\r\n", b"ABC-124\r\n", 1), [], 2,
             'label 1 (from byte 0) cannot be recovered: its bars read "*ABC-123*", the code printed under them is '
             '"ABC-124"'),
            (good + b"\x07", [], 2, "LPT1.PRN: offset %d: control byte 7" % len(good)),
            (good, ["--symbology", "ean13"], 2, 'label 1 (from byte 0, code "ABC-123"): EAN-13 holds digits only'),
            (b"", [], 2, "the stream holds no label"),
            (good + b"A" * (1 << 21), [], 2,
             "label 3 (from byte %d) cannot be recovered: it is longer than any label" % len(good)),
            (good, ["--media", "two-by-one"], 2, "--media takes a PWG media name"),
            (good, ["--dpi", "203"], 2, "--dpi is for the 9-pin paper; --media pages are the media's"),
            (good, ["--resolution", "203.5"], 2, "--resolution takes whole dots per inch"),
            (good, ["--symbology", "ean14"], 2, "--symbology takes auto, code39"),
        ]
        for capture, options, status, words in cases:
            with self.subTest(words=words):
                with open(self.capture, "wb") as f:
                    f.write(capture)
                r = run_preview("--media", "oe_2x1-label_2x1in", *options, self.capture, out)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(words, r.stderr)
                self.assertEqual(sorted(os.listdir(self.work)), ["LPT1.PRN"])
        # A code too long for the stock, in the layout's words, and the options of --media alone.
        os.remove(self.capture)
        self.print_capture("ABCDEFGHIJKLMNOP")
        r = run_preview("--media", "oe_2x1-label_2x1in", self.capture, out)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn('label 1 (from byte 0, code "ABCDEFGHIJKLMNOP"): the label of', r.stderr)
        self.assertIn("the smallest common stock that takes it is 3 x 1 in", r.stderr)
        for options, words in ((["--resolution", "300"], "--resolution is for the pages of --media NAME"),
                               (["--media", "oe_2x1-label_2x1in", "--check"], "--media and --check")):
            r = run_preview(*options, self.capture, out)
            self.assertEqual(r.returncode, 2, r.stderr)
            self.assertIn(words, r.stderr)
        self.assertEqual(sorted(os.listdir(self.work)), ["LPT1.PRN"])


if __name__ == "__main__":
    unittest.main()
