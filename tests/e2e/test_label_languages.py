#!/usr/bin/env python3
"""The label languages across the program's side and the tests' own: pages
encoded by the program's ZPL (compressed hex, Z64) and EPL2 encoders
(label_language_samples) and decoded here by the languages' rules come back
dot for dot, and zbar reads the code of a label page so decoded, as PBM and
as PNG. The test ZPL printer's ~HS answers, in each of its states, read by
the program's parser, give that state and its words; its buffer of formats
empties as it prints, and it runs out of paper after the label it is told."""
import os
import socket
import subprocess
import tempfile
import unittest

import label_languages as ll
import zpl_printer

SAMPLES = os.environ.get("TAVOMIRE_LABEL_SAMPLES")
NAMES = ("blank", "speckled", "long_runs", "label")


def setUpModule():
    if not SAMPLES:
        raise unittest.SkipTest("TAVOMIRE_LABEL_SAMPLES (the build's label_language_samples) is not set")


def parsed(answer):
    """The program's reading of a ~HS answer: its status line and its words."""
    out = subprocess.run([SAMPLES, "host-status"], input=answer, capture_output=True, check=True)
    return out.stdout.decode().splitlines()


def write_samples(test_class):
    """The sample pages and their labels, in a directory of the test's own."""
    work = tempfile.TemporaryDirectory(prefix="label-languages-")
    test_class.addClassCleanup(work.cleanup)
    subprocess.run([SAMPLES, "pages", work.name], check=True)
    return work.name


def page_of(rows, width):
    """A decoded bitmap cut to the page's width; the dots beyond it must be white."""
    for y, r in enumerate(rows):
        if any(r[width:]):
            raise AssertionError("row %d is black beyond the page's %d dots" % (y, width))
    return [r[:width] for r in rows]


class EncodedPagesDecodeBack(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = write_samples(cls)

    def read(self, name):
        with open(os.path.join(self.work, name), "rb") as f:
            return f.read()

    def labels(self, name):
        """The labels of each encoding of a sample: {encoding: [(rows, copies)]}."""
        return {"hex": ll.decode_zpl(self.read(name + ".zpl")),
                "z64": ll.decode_zpl(self.read(name + ".z64.zpl")),
                "epl": ll.decode_epl(self.read(name + ".epl"))}

    def test_every_encoding_gives_the_page_dot_for_dot(self):
        for name in NAMES:
            page = ll.read_pbm(os.path.join(self.work, name + ".pbm"))
            width = len(page[0])
            for encoding, labels in self.labels(name).items():
                with self.subTest(name=name, encoding=encoding):
                    self.assertEqual(len(labels), 1)
                    rows, copies = labels[0]
                    self.assertEqual(copies, 1)
                    self.assertEqual(page_of(rows, width), page)

    def test_the_label_sizes_its_format(self):
        page = ll.read_pbm(os.path.join(self.work, "label.pbm"))
        size = (len(page[0]), len(page))
        for name in ("label.zpl", "label.z64.zpl"):
            with self.subTest(name=name):
                text = self.read(name)
                self.assertIn(b"^PW%d\n^LL%d\n" % size, text)
                self.assertEqual(len(ll.zpl_formats(text)), 1)
        self.assertTrue(self.read("label.epl").startswith(b"\nN\nq%d\nQ%d,24\nGW0,0," % size))

    def test_zbar_reads_the_decoded_label(self):
        for encoding, labels in self.labels("label").items():
            for kind in ("pbm", "png"):
                with self.subTest(encoding=encoding, kind=kind):
                    self.assertEqual(ll.zbar_read(labels[0][0], self.work, kind), ["AB12-34"])

    def test_a_z64_field_whose_crc_is_wrong_is_refused(self):
        text = self.read("speckled.z64.zpl").decode("latin-1")
        crc = text.index("^FS") - 4
        wrong = text[:crc] + "%04X" % (int(text[crc:crc + 4], 16) ^ 1) + text[crc + 4:]
        with self.assertRaisesRegex(ValueError, "CRC"):
            ll.decode_zpl(wrong.encode("latin-1"))


class TestZplPrinter(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(write_samples(cls), "label.zpl"), "rb") as f:
            cls.label = f.read()

    def setUp(self):
        self.printers = []

    def tearDown(self):
        for p in self.printers:
            p.stop()

    def printer(self, **options):
        p = zpl_printer.ZplPrinter(**options)
        self.printers.append(p)
        return p

    def ask(self, printer, *pieces):
        """Sends the pieces on one connection and reads the whole ~HS answer."""
        with socket.create_connection(("127.0.0.1", printer.port)) as s:
            for piece in pieces:
                s.sendall(piece)
            answer = b""
            while answer.count(b"\x03") < 3:
                more = s.recv(4096)
                self.assertTrue(more, "the printer closed before it answered")
                answer += more
            return answer

    def test_each_state_as_the_program_reads_it(self):
        cases = [
            (zpl_printer.READY, "paper_out=0 paused=0 head_open=0", []),
            (zpl_printer.PAPER_OUT, "paper_out=1 paused=0 head_open=0", ["the printer is out of paper or labels"]),
            (zpl_printer.HEAD_OPEN, "paper_out=0 paused=0 head_open=1", ["the print head is open"]),
            (zpl_printer.PAUSED, "paper_out=0 paused=1 head_open=0", ["the printer is paused"]),
        ]
        p = self.printer(label_length=203)
        for state, flags, words in cases:
            with self.subTest(state=state):
                p.set_state(state)
                # The query cut in two by the connection, as it may come.
                lines = parsed(self.ask(p, b"~H", b"S"))
                self.assertEqual(lines, [flags + " ribbon_out=0 formats=0 remaining=0 length=203"] + words)

    def test_the_buffer_empties_as_it_prints_and_paper_runs_out_after_label_n(self):
        p = self.printer(pace=0.01, paper_out_after=2)
        p.set_state(zpl_printer.PAUSED)
        job = self.label * 3
        with socket.create_connection(("127.0.0.1", p.port)) as s:
            # In pieces that cut the formats anywhere.
            for at in range(0, len(job), 777):
                s.sendall(job[at:at + 777])
            self.assertTrue(p.wait_received(3))
        self.assertEqual(bytes(p.received), job)
        self.assertEqual(parsed(self.ask(p, b"~HS"))[0],
                         "paper_out=0 paused=1 head_open=0 ribbon_out=0 formats=3 remaining=3 length=203")
        p.set_state(zpl_printer.READY)
        self.assertTrue(p.wait_printed(2))
        self.assertEqual(parsed(self.ask(p, b"~HS")),
                         ["paper_out=1 paused=0 head_open=0 ribbon_out=0 formats=1 remaining=1 length=203",
                          "the printer is out of paper or labels"])
        self.assertEqual(p.printed, 2)
        self.assertEqual(len(p.connections), 3)
        self.assertEqual(p.queries, 2)


if __name__ == "__main__":
    unittest.main()
