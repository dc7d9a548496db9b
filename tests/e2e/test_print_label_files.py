#!/usr/bin/env python3
"""tavomire-print's rendered label pages written to files (-o FILE with
--format png, pdf or raster), read back here: each code reads back with
zbarimg as the symbology asked for, every page has the media's size in dots
at the resolution, copies are pages; label sheets put each label on its
die-cut label and --start-label skips the used ones; refusals name what is
wrong and write nothing."""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

from label_files import read_pdf_pages, read_png, read_pwg

PRINT = os.path.abspath(os.path.join(os.environ.get("TAVOMIRE_BUILD_DIR", "../../build"), "tools", "print",
                                     "tavomire-print"))
INCH = 2540  # hundredths of a millimetre
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# zbarimg's names of the symbologies.
ZBAR_NAMES = {"code39": "CODE-39", "ean13": "EAN-13", "upca": "UPC-A", "ean8": "EAN-8", "code128": "CODE-128",
              "qr": "QR-Code"}

# (name, width, height in inches; left, top, step across, step down in inches, across, down, paper in inches)
SHEETS = {
    "avery-5160": ((2.625, 1), (0.15625, 0.5, 2.78125, 1), (3, 10), (8.5, 11)),
    "avery-5163": ((4, 2), (0.1625, 0.5, 4.1875, 2), (2, 5), (8.5, 11)),
    "avery-5167": ((1.75, 0.5), (0.28125, 0.5, 2.0625, 0.5), (4, 20), (8.5, 11)),
    "avery-l7160": ((63.5 / 25.4, 38.1 / 25.4), (21.2 / 72, 43.9 / 72, 187.2 / 72, 108 / 72), (3, 7),
                    (210 / 25.4, 297 / 25.4)),
    "avery-l7651": ((38.1 / 25.4, 21.2 / 25.4), (13.32 / 72, 30.90 / 72, 115.09 / 72, 60.09 / 72), (5, 13),
                    (210 / 25.4, 297 / 25.4)),
}


def run_print(*args, env=None):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("TAVOMIRE_")}
    environment.update(env or {})
    return subprocess.run([PRINT, *args], capture_output=True, text=True, env=environment, timeout=120)


def write_pbm(page, path):
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (page.width, page.height))
        f.write(b"".join(page.rows))


def zbar_symbols(path):
    """What zbarimg reads in an image, as SYMBOLOGY:CODE lines."""
    r = subprocess.run(["zbarimg", "--quiet", "-Supca.enable", path], capture_output=True, text=True, timeout=60)
    return sorted(set(r.stdout.split("\n")[:-1]))


def media_dots(name, dpi):
    size = name.rsplit("_", 1)[1]
    unit = size[-2:]
    width, height = (float(v) for v in size[:-2].split("x"))
    scale = dpi if unit == "in" else dpi / 25.4
    return round(width * scale), round(height * scale)


class LabelFiles(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.access(PRINT, os.X_OK), "tavomire-print not built at " + PRINT)
        self.work = tempfile.mkdtemp(prefix="tavomire-label-files-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def path(self, name):
        return os.path.join(self.work, name)

    def pages(self, fmt, output, dpi):
        """The pages written, as (Page, a PNG or PBM path zbarimg reads)."""
        if fmt == "png":
            names = sorted(n for n in os.listdir(self.work) if n.endswith(".png"))
            return [(read_png(self.path(n)), self.path(n)) for n in names]
        if fmt == "pdf":
            return [(page, self.path(name)) for name, page in read_pdf_pages(output, dpi, self.work)]
        pages = []
        for n, (page, resolution, _) in enumerate(read_pwg(output)):
            self.assertEqual(resolution, (dpi, dpi))
            pbm = self.path("raster-%d.pbm" % n)
            write_pbm(page, pbm)
            pages.append((page, pbm))
        return pages

    def test_codes_read_back_as_their_symbology_on_pages_of_the_media(self):
        # code, --symbology, what it reads back as, media, dpi, format, copies
        cases = [
            ("4006381333931", "auto", "ean13", "oe_2x1-label_2x1in", 203, "png", 2),
            ("036000291452", "upca", "upca", "oe_2.25x1.25-label_2.25x1.25in", 300, "pdf", 1),
            ("96385074", "ean8", "ean8", "oe_2x1-label_2x1in", 300, "raster", 2),
            ("ABC-123", "auto", "code39", "oe_4x1-label_4x1in", 203, "raster", 1),
            ("SKU-2027-001", "auto", "code128", "oe_2x1-label_2x1in", 300, "png", 1),
            ("SKU-7", "code128", "code128", "oe_2x1-label_2x1in", 203, "pdf", 1),
            ("ITEM@42 HELLO", "qr", "qr", "na_index-4x6_4x6in", 203, "pdf", 1),
        ]
        for code, choice, reads_as, media, dpi, fmt, copies in cases:
            with self.subTest(code=code, symbology=choice, media=media, dpi=dpi, format=fmt):
                for name in os.listdir(self.work):
                    os.remove(self.path(name))
                output = self.path("labels." + fmt)
                r = run_print("--format", fmt, "--media", media, "--resolution", str(dpi), "--symbology", choice,
                              "-c", str(copies), "-o", output, code, "TEXT LINE")
                self.assertEqual(r.returncode, 0, r.stderr)
                pages = self.pages(fmt, output, dpi)
                self.assertEqual(len(pages), copies)
                if fmt == "png" and copies > 1:
                    self.assertEqual([os.path.basename(p) for _, p in pages],
                                     ["labels-%03d.png" % n for n in range(1, copies + 1)])
                width, height = media_dots(media, dpi)
                for page, image in pages:
                    self.assertLessEqual(abs(page.width - width), 1 if fmt == "pdf" else 0)
                    self.assertLessEqual(abs(page.height - height), 1 if fmt == "pdf" else 0)
                    self.assertEqual(zbar_symbols(image), [ZBAR_NAMES[reads_as] + ":" + code])

    def test_sheets_put_each_label_on_its_die_cut_label_from_start_label(self):
        # sheet, format, dpi, --start-label, labels: the places (page, index) they take
        cases = [
            ("avery-5160", "png", 203, 5, 3, [(0, 4), (0, 5), (0, 6)]),
            ("avery-5167", "raster", 203, 79, 3, [(0, 78), (0, 79), (1, 0)]),
            ("avery-l7651", "pdf", 300, 1, 2, [(0, 0), (0, 1)]),
            ("avery-5163", "png", 300, 10, 1, [(0, 9)]),
            ("avery-l7160", "raster", 203, 21, 2, [(0, 20), (1, 0)]),
        ]
        for sheet, fmt, dpi, start, count, places in cases:
            with self.subTest(sheet=sheet, format=fmt):
                for name in os.listdir(self.work):
                    os.remove(self.path(name))
                output = self.path("sheet." + fmt)
                r = run_print("--format", fmt, "--sheet", sheet, "--resolution", str(dpi), "--start-label",
                              str(start), "-c", str(count), "-o", output, "12345")
                self.assertEqual(r.returncode, 0, r.stderr)
                (width, height), (left, top, step_x, step_y), (across, down), paper = SHEETS[sheet]
                pages = self.pages(fmt, output, dpi)
                self.assertEqual(len(pages), places[-1][0] + 1)
                for number, (page, image) in enumerate(pages):
                    self.assertLessEqual(abs(page.width - round(paper[0] * dpi)), 1)
                    self.assertLessEqual(abs(page.height - round(paper[1] * dpi)), 1)
                    self.assertEqual(zbar_symbols(image), ["CODE-39:12345"])
                    taken = [index for p, index in places if p == number]
                    boxes = []
                    for index in taken:
                        x0 = round((left + (index % across) * step_x) * dpi)
                        y0 = round((top + (index // across) * step_y) * dpi)
                        x1, y1 = x0 + round(width * dpi), y0 + round(height * dpi)
                        box = page.ink_box(x0, y0, x1, y1)
                        self.assertIsNotNone(box, "nothing on label %d" % index)
                        self.assertTrue(x0 < (box[0] + box[2]) / 2 < x1 and y0 < (box[1] + box[3]) / 2 < y1)
                        boxes.append(box)
                    # No ink beyond the labels taken.
                    whole = page.ink_box(0, 0, page.width, page.height)
                    self.assertEqual(whole, [min(b[0] for b in boxes), min(b[1] for b in boxes),
                                             max(b[2] for b in boxes), max(b[3] for b in boxes)])

    def test_refusals_name_the_problem_and_write_nothing(self):
        listing = self.path("list.csv")
        with open(listing, "w") as f:
            f.write("code,text,count,size\n4006381333931,GOOD,1,\n4006381333932,BAD DIGIT,1,\n")
        out = self.path("out.png")
        media = ["--media", "oe_2x1-label_2x1in"]
        cases = [
            (["--format", "png", "-o", out, "--symbology", "ean13", "--from", listing] + media, {}, 2,
             "line 3: \"4006381333932\" is not an EAN-13 code: its check digit is 2"),
            (["--format", "png", "-o", out, "--symbology", "ean8", "123"] + media, {}, 2, "EAN-8"),
            (["--format", "png", "-o", out, "123"] + media, {"TAVOMIRE_SYMBOLOGY": "ean14"}, 2,
             'TAVOMIRE_SYMBOLOGY="ean14" is not understood'),
            (["--format", "png", "123"] + media, {}, 2, "--format png writes a file: -o FILE is missing"),
            (["--format", "pdf", "-o", out, "123"], {}, 2, "--media NAME (or --sheet NAME) is missing"),
            (["--format", "png", "-o", out, "--resolution", "99", "123"] + media, {}, 2, "--resolution takes"),
            (["--format", "png", "-o", out, "--sheet", "avery-5160", "123"] + media, {}, 2,
             "--media is not taken with it"),
            (["--format", "png", "-o", out, "--sheet", "avery-5160", "--start-label", "31", "123"], {}, 2,
             "past the last label of avery-5160, 30"),
            (["--format", "png", "-o", out, "--start-label", "2", "123"] + media, {}, 2, "--sheet NAME is missing"),
            (["--format", "png", "-o", out, "--sheet", "avery-9999", "123"], {}, 2, "--sheet takes avery-5160"),
            (["--resolution", "300", "123"], {}, 2, "--resolution is for rendered label pages in a file"),
            (["--format", "png", "-o", self.path("no/such/dir.png"), "123"] + media, {}, 1, "cannot write"),
        ]
        for args, env, status, words in cases:
            with self.subTest(args=args, env=env):
                r = run_print(*args, env=env)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(words, r.stderr)
                self.assertEqual(os.listdir(self.work), ["list.csv"])

    def test_layout_notes_name_their_line_once(self):
        listing = self.path("list.csv")
        with open(listing, "w") as f:
            f.write("code,text,count,size\n036000291452,%s,3,5\n" % ("WIDE TEXT LINE " * 3).strip())
        output = self.path("labels.raster")
        r = run_print("--format", "raster", "--media", "oe_2x1-label_2x1in", "--symbology", "upca", "--from",
                      listing, "-o", output)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stderr.splitlines()
        self.assertEqual([line for line in lines if "size 5 does not fit" in line],
                         ['tavomire-print: "%s": line 2: size 5 does not fit the module range of UPC-A: the label '
                          'is printed at size 1' % listing])
        self.assertEqual(len([line for line in lines if "too long for the stock" in line]), 1)
        self.assertEqual(len(read_pwg(output)), 3)


# The README's table of what fits on common stock: its codes and stocks.
TABLE_CODES = (("EAN-13", "4006381333931"), ("12 characters", "WIDGET-12345"), ("16 characters", "WIDGET-12345-BLU"))
TABLE_STOCKS = (("2 x 1 in", "oe_2x1-label_2x1in"), ("2.25 x 1.25 in", "oe_2.25x1.25-label_2.25x1.25in"),
                ("4 x 1 in", "oe_4x1-label_4x1in"), ("4 x 6 in", "na_index-4x6_4x6in"))
TABLE_TITLE = "| stock | dpi | " + " | ".join(name for name, _ in TABLE_CODES) + " |"


def fitting_table(work):
    """The table as tavomire-print makes it (--symbology auto, size 1, no
    text line): each cell the symbology zbarimg reads and X, the narrowest
    bar through the middle of the symbol, in dots and millimetres."""
    lines = [TABLE_TITLE, "|---|---|" + "---|" * len(TABLE_CODES)]
    for stock, media in TABLE_STOCKS:
        for dpi in (203, 300):
            cells = []
            for _, code in TABLE_CODES:
                png = os.path.join(work, "table.png")
                r = run_print("--format", "png", "--media", media, "--resolution", str(dpi), "-o", png, code)
                if r.returncode != 0:
                    smallest = re.search(r"the smallest common stock that takes it is ([0-9.]+ x [0-9.]+ in)", r.stderr)
                    cells.append("does not fit (%s takes it)" % smallest.group(1))
                    continue
                page = read_png(png)
                symbology = zbar_symbols(png)[0].split(":")[0]
                box = page.ink_box(0, 0, page.width, page.height)
                y = (box[1] + box[3]) // 2 if symbology != "EAN-13" else box[1] + (box[3] - box[1]) // 3
                runs, x = [], box[0]
                while x < box[2]:
                    start = x
                    while x < box[2] and page.black(x, y):
                        x += 1
                    if x > start:
                        runs.append(x - start)
                    x += 1
                module = min(runs)
                cells.append("%s, X %d dots (%.2f mm)" % (symbology, module, module * 25.4 / dpi))
            lines.append("| %s | %d | %s |" % (stock, dpi, " | ".join(cells)))
    return lines


README_IMAGE = "docs/images/label-2x1-203dpi.png"


class StockTable(unittest.TestCase):
    def readme(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            return f.read().splitlines()

    def test_the_readme_label_is_what_the_program_makes_now(self):
        # The README's command, run again: the picture it shows is the
        # program's page byte for byte, and holds what it says.
        commands = [line for line in self.readme()
                    if line.startswith("tavomire-print ") and "-o " + README_IMAGE in line]
        self.assertEqual(len(commands), 1, "README.md has no one command that makes " + README_IMAGE)
        args = shlex.split(commands[0])[1:]
        with tempfile.TemporaryDirectory(prefix="tavomire-readme-label-") as work:
            made = os.path.join(work, "label.png")
            args[args.index(README_IMAGE)] = made
            r = run_print(*args)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(made, "rb") as new, open(os.path.join(SOURCE, README_IMAGE), "rb") as committed:
                self.assertEqual(new.read(), committed.read(), README_IMAGE + " is not what the program makes now: "
                                 "run the command in README.md again from the source folder")
            self.assertEqual(zbar_symbols(made), ["EAN-13:4006381333931"])
            page = read_png(made)
            self.assertEqual((page.width, page.height), media_dots("oe_2x1-label_2x1in", 203))
        self.assertTrue(any("](%s)" % README_IMAGE in line for line in self.readme()), "README.md does not show it")

    def test_the_readme_table_is_what_the_program_does(self):
        with tempfile.TemporaryDirectory(prefix="tavomire-label-table-") as work:
            made = fitting_table(work)
        readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
        with open(readme) as f:
            lines = f.read().splitlines()
        self.assertIn(TABLE_TITLE, lines, "README.md has no table of what fits")
        at = lines.index(TABLE_TITLE)
        self.assertEqual(lines[at:at + len(made)], made,
                         "README.md's table differs; test_print_label_files.py --table prints it")


if __name__ == "__main__":
    if sys.argv[1:] == ["--table"]:
        with tempfile.TemporaryDirectory() as directory:
            print("\n".join(fitting_table(directory)))
    else:
        unittest.main()
