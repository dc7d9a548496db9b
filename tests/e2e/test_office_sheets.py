#!/usr/bin/env python3
"""Sheets of die-cut labels on an office printer that takes pages: CUPS's
IPP Everywhere reference printer, taking Letter and A4, gets sheet-size PWG
raster pages of the sheet's paper; each is decoded here, every die-cut label
cut out and read by zbar, so that every label of the run is found on its own
die-cut label, on the next sheet once one is full, from the start label on,
and no ink lies anywhere else. A printer that lists no such paper, and
settings that cannot print sheets, are refused before anything is sent (the
full-screen program before it takes the screen); a printer that prints fewer
sheets than it got counts the labels on those that printed, the printer
check names them, and Retry puts the rest on a whole sheet."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import label_printers as lp
from ipp_printers import IppPrinter, ReferencePrinter, label_printer_attributes, office_printer_attributes
from label_files import read_pwg
from test_print_label_files import SHEETS
from test_print_tool import PRINT, run_print
from test_printer import wait_run_over
from tmux_harness import COUNT, TmuxSession

PROGRAM = os.environ.get("TAVOMIRE_BIN", os.path.join(os.path.dirname(PRINT), "..", "..", "tavomire"))
DPI = 300
EAN, TEXT_CODE = "4006381333931", "SHELF-12"
# What zbar reads of each: the in-store code is Code 39 where the label
# takes it, else Code 128.
READS = {EAN: {"EAN-13:" + EAN}, TEXT_CODE: {"CODE-39:" + TEXT_CODE, "CODE-128:" + TEXT_CODE}}


def places(sheet, dpi):
    """The die-cut labels of the sheet in dots: (x0, y0, x1, y1), across first."""
    (width, height), (left, top, step_x, step_y), (across, down), _ = SHEETS[sheet]
    out = []
    for index in range(across * down):
        x0 = round((left + (index % across) * step_x) * dpi)
        y0 = round((top + (index // across) * step_y) * dpi)
        out.append((x0, y0, x0 + round(width * dpi), y0 + round(height * dpi)))
    return out


def cut(page, box, path):
    """The part of the page within the box written as a PBM."""
    x0, y0, x1, y1 = box
    width = x1 - x0
    pad = (-width) % 8
    total = page.width + (-page.width) % 8
    lines = []
    for y in range(y0, y1):
        bits = (int.from_bytes(page.rows[y], "big") >> (total - x1)) & ((1 << width) - 1)
        lines.append((bits << pad).to_bytes((width + pad) // 8, "big"))
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, y1 - y0) + b"".join(lines))


class OfficeSheets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("ippeveprinter"):
            raise unittest.SkipTest("ippeveprinter is not installed (scripts/bootstrap.sh --with-tests)")
        if not lp.enter_private_network():
            raise unittest.SkipTest("no network namespace of the test's own (needs root)")
        cls.root = tempfile.mkdtemp(prefix="tavomire-sheets-")
        cls.printer = ReferencePrinter(os.path.join(cls.root, "printer"), [
            "ATTR keyword media-supported na_letter_8.5x11in,iso_a4_210x297mm",
            "ATTR keyword media-ready na_letter_8.5x11in,iso_a4_210x297mm",
            "ATTR resolution pwg-raster-document-resolution-supported %ddpi" % DPI,
            "ATTR keyword pwg-raster-document-type-supported black_1,sgray_8"], lp.free_port())

    @classmethod
    def tearDownClass(cls):
        cls.printer.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.work = tempfile.mkdtemp(dir=self.root)

    def next_document(self, before):
        """The pages of the document the printer got after `before` documents."""
        end = time.time() + 30
        while time.time() < end:
            documents = [d for d in self.printer.documents() if d.endswith(".pwg")]
            if len(documents) > before and os.path.getsize(documents[before]) > 0:
                return read_pwg(documents[before])
            time.sleep(0.1)
        self.fail("the printer got no document")

    def documents(self):
        return len([d for d in self.printer.documents() if d.endswith(".pwg")])

    def assert_sheets(self, pages, sheet, paper, expected):
        """`expected`: per page, the code on each die-cut label that holds one
        ({index: code}); every one reads back as it, lies within its label and
        is centred on it, and nothing else is inked."""
        self.assertEqual(len(pages), len(expected))
        (_, _), _, _, (width_in, height_in) = SHEETS[sheet]
        cuts = places(sheet, DPI)
        read = 0
        for number, ((page, dpi, name), labels) in enumerate(zip(pages, expected)):
            self.assertEqual((dpi, name), ((DPI, DPI), paper))
            self.assertEqual((page.width, page.height), (round(width_in * DPI), round(height_in * DPI)))
            boxes = []
            for index, code in labels.items():
                box = cuts[index]
                ink = page.ink_box(*box)
                self.assertIsNotNone(ink, "sheet %d, label %d is empty" % (number + 1, index + 1))
                centre = ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
                self.assertLess(abs((ink[0] + ink[2]) / 2 - centre[0]), DPI / 10, (number, index, ink, box))
                self.assertLess(abs((ink[1] + ink[3]) / 2 - centre[1]), DPI / 10, (number, index, ink, box))
                pbm = os.path.join(self.work, "label-%d-%d.pbm" % (number, index))
                cut(page, box, pbm)
                symbols = subprocess.run(["zbarimg", "--quiet", pbm], capture_output=True, text=True,
                                         timeout=60).stdout.split()
                self.assertEqual(len(symbols), 1, "sheet %d, label %d: %s" % (number + 1, index + 1, symbols))
                self.assertIn(symbols[0], READS[code], "sheet %d, label %d" % (number + 1, index + 1))
                read += 1
                boxes.append(ink)
            # Nothing but the labels taken.
            whole = page.ink_box(0, 0, page.width, page.height)
            self.assertEqual(whole, [min(b[0] for b in boxes), min(b[1] for b in boxes),
                                     max(b[2] for b in boxes), max(b[3] for b in boxes)])
        self.assertEqual(read, sum(len(labels) for labels in expected))

    def test_every_label_on_its_die_cut_label_sheet_after_sheet_from_the_start_label(self):
        # sheet, its paper, the list's runs (code, count), --start-label, the labels on each sheet
        cases = (
            ("avery-5160", "na_letter_8.5x11in", [(EAN, 20), (TEXT_CODE, 15)], None,
             [{i: EAN if i < 20 else TEXT_CODE for i in range(30)}, {i: TEXT_CODE for i in range(5)}]),
            ("avery-l7160", "iso_a4_210x297mm", [(TEXT_CODE, 2), (EAN, 3)], 19,
             [{18: TEXT_CODE, 19: TEXT_CODE, 20: EAN}, {0: EAN, 1: EAN}]),
        )
        for sheet, paper, runs, start, expected in cases:
            with self.subTest(sheet=sheet):
                listing = os.path.join(self.work, "%s.csv" % sheet)
                with open(listing, "w", encoding="utf-8") as f:
                    f.write("code,text,count,size\n" + "".join("%s,CAFÉ 1.95,%d,\n" % run for run in runs))
                before = self.documents()
                start_label = ["--start-label", str(start)] if start else []
                result = run_print("-p", self.printer.uri, "--sheet", sheet, *start_label, "--from", listing,
                                   "--timeout", "20")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assert_sheets(self.next_document(before), sheet, paper, expected)

    def test_the_full_screen_program_starts_at_the_start_label_until_a_sheet_has_printed(self):
        env = {"TAVOMIRE_PRINTER": self.printer.uri, "TAVOMIRE_SHEET": "avery-5163", "TAVOMIRE_START_LABEL": "9"}
        before = self.documents()
        with TmuxSession(env=env) as t:
            t.start_run(TEXT_CODE, 3)
            wait_run_over(t, timeout=90)
            # The next run, on the entry screen: a whole sheet.
            t.send_text(TEXT_CODE)
            t.send_keys("Enter")
            t.wait_for_cursor(lambda c: (c["row"], c["column"]) == (10, 26), "the cursor on the text field")
            t.send_keys("Enter")
            t.wait_for_text(COUNT)
            t.type_count(2)
            wait_run_over(t, timeout=90)
            t.back_to_main_menu()
            self.assertEqual(t.quit(), 0)
        self.assert_sheets(self.next_document(before), "avery-5163", "na_letter_8.5x11in",
                           [{8: TEXT_CODE, 9: TEXT_CODE}, {0: TEXT_CODE}])
        self.assert_sheets(self.next_document(before + 1), "avery-5163", "na_letter_8.5x11in",
                           [{0: TEXT_CODE, 1: TEXT_CODE}])


class SheetsRefusedAndCounted(unittest.TestCase):
    """The test's own IPP printer: one of label stock, which lists no sheet
    paper, and an office printer that reports fewer pages than it got."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tavomire-sheets-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def printer(self, **answers):
        printer = IppPrinter(**answers)
        self.addCleanup(printer.stop)
        return printer

    def inked_places(self, document, sheet):
        """The die-cut labels holding ink on each page of a PWG raster document."""
        path = os.path.join(self.work, "document.pwg")
        with open(path, "wb") as f:
            f.write(document)
        cuts = places(sheet, DPI)
        return [[i for i, box in enumerate(cuts) if page.ink_box(*box)] for page, _, _ in read_pwg(path)]

    def test_a_printer_without_the_sheets_paper_is_refused_before_anything_is_sent(self):
        printer = self.printer(attributes=label_printer_attributes())
        words = "the printer lists no media na_letter_8.5x11in, the paper of avery-5160 sheets"
        result = run_print("-p", printer.uri, "--sheet", "avery-5160", "-c", "3", "123", "--timeout", "10")
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn(words, result.stderr.decode())
        self.assertIn("nothing printed", result.stderr.decode())
        # The full-screen program says it before it takes the screen.
        environment = {k: v for k, v in os.environ.items() if not k.startswith("TAVOMIRE_")}
        environment.update(TAVOMIRE_PRINTER=printer.uri, TAVOMIRE_SHEET="avery-5160")
        program = subprocess.run([PROGRAM], capture_output=True, env=environment, stdin=subprocess.DEVNULL,
                                 timeout=60)
        self.assertEqual(program.returncode, 2, program.stderr)
        self.assertIn(words, program.stderr.decode())
        self.assertEqual(program.stdout, b"")
        self.assertNotIn("Create-Job", printer.operations)

    def test_settings_that_cannot_print_sheets_are_refused_before_the_screen(self):
        capture = os.path.join(self.work, "LPT1.PRN")
        cases = (
            # the program's environment, or tavomire-print's arguments; the words
            ({"TAVOMIRE_SHEET": "avery-5161"}, 'TAVOMIRE_SHEET="avery-5161" is not understood: it accepts avery-5160'),
            ({"TAVOMIRE_SHEET": "avery-5163", "TAVOMIRE_START_LABEL": "11", "TAVOMIRE_PRINTER": "cups:office"},
             "the first free label of the avery-5163 sheet loaded, 1 to 10"),
            ({"TAVOMIRE_SHEET": "avery-5160", "TAVOMIRE_PRINTER": capture},
             "sheets of labels go only to cups:QUEUE and ipp:// printers"),
            (["--sheet", "avery-5160", "-p", capture, "123"], "sheets of labels go only to cups:QUEUE"),
        )
        for given, words in cases:
            with self.subTest(given=given):
                if isinstance(given, list):
                    result = run_print(*given)
                else:
                    environment = {k: v for k, v in os.environ.items() if not k.startswith("TAVOMIRE_")}
                    environment.update(given)
                    result = subprocess.run([PROGRAM], capture_output=True, env=environment,
                                            stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(words, result.stderr.decode())
                self.assertEqual(result.stdout, b"")
                self.assertFalse(os.path.exists(capture))

    def test_a_printer_that_prints_fewer_sheets_counts_the_labels_on_those_that_printed(self):
        printer = self.printer(attributes=office_printer_attributes(), printed=1)
        result = run_print("-p", printer.uri, "--sheet", "avery-5160", "--start-label", "21", "-c", "15", "123",
                           "--timeout", "10")
        stderr = result.stderr.decode()
        self.assertEqual(result.returncode, 1, stderr)
        self.assertIn("the printer printed 1 of 2 pages; 1 sheet printed, with labels 1 to 10; printed 10 of 15 "
                      "labels; --start-at 11 --start-label 1 resumes", stderr)
        self.assertEqual(printer.pages(), [(1, 2)])

    def test_the_printer_check_names_the_labels_on_the_sheets_printed_and_retry_takes_a_whole_sheet(self):
        printer = self.printer(attributes=office_printer_attributes(), printed=1)
        env = {"TAVOMIRE_PRINTER": printer.uri, "TAVOMIRE_SHEET": "avery-5160", "TAVOMIRE_START_LABEL": "21",
               "TAVOMIRE_PRINTER_TIMEOUT": "10"}
        with TmuxSession(env=env) as t:
            t.start_run("123", 15)
            screen = t.wait_for_text("PRINTER DOES NOT RESPOND", timeout=60)
            cause = " ".join(" ".join(screen.row_text(row).strip("║ ").split()) for row in (19, 20, 21, 22))
            self.assertIn("the printer printed 1 of 2 pages; 1 sheet printed, with labels 1 to 10", cause,
                          str(screen))
            # Retry: labels 11 to 15, on a whole sheet; this printer counts
            # the one page it gets.
            t.send_keys("r")
            wait_run_over(t, timeout=60)
            t.back_to_main_menu()
            self.assertEqual(t.quit(), 0)
        self.assertEqual(printer.pages(), [(1, 2), (2, 1)])
        self.assertEqual(self.inked_places(printer.documents[1], "avery-5160"), [list(range(20, 30)), list(range(5))])
        self.assertEqual(self.inked_places(printer.documents[2], "avery-5160"), [list(range(5))])


if __name__ == "__main__":
    unittest.main()
