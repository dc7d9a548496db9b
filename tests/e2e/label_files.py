"""Rendered label pages as tavomire-print writes them to files, read back in
the tests' own code: a 1-bit PNG, PWG raster (black_1 pages) and a PDF
through pdftoppm, each as its size in dots and a test of a dot's ink."""
import os
import struct
import subprocess
import zlib


class Page:
    """A 1-bit page: rows of bytes, the leftmost dot in the top bit, 1 = black."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def black(self, x, y):
        return bool(self.rows[y][x >> 3] & (0x80 >> (x & 7)))

    def _inked(self, row, x0, x1):
        """The black dots of a row from x0 to x1, leftmost first, skipping
        white bytes whole."""
        x = x0
        while x < x1:
            if x & 7 == 0 and row[x >> 3] == 0:
                x += 8
                continue
            if row[x >> 3] & (0x80 >> (x & 7)):
                yield x
            x += 1

    def ink_box(self, x0, y0, x1, y1):
        """The bounding box (x0, y0, x1, y1) of the black dots in the
        rectangle, or None."""
        x0, y0, x1, y1 = max(0, x0), max(0, y0), min(self.width, x1), min(self.height, y1)
        box = None
        for y in range(y0, y1):
            row = self.rows[y]
            first = next(self._inked(row, x0, x1), None)
            if first is None:
                continue
            last = next(x for x in range(x1 - 1, first - 1, -1) if self.black(x, y))
            box = [first, y, last + 1, y + 1] if box is None else [
                min(box[0], first), box[1], max(box[2], last + 1), y + 1]
        return box


def read_png(path):
    """A PNG of one bit a pixel (0 = black), filter 0 on every row."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour = header[:4]
    assert (depth, colour) == (1, 0), header
    raw = zlib.decompress(idat)
    stride = (width + 7) // 8
    rows = []
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        assert line[0] == 0, "row filter"
        rows.append(bytes(~b & 0xff for b in line[1:]))
    return Page(width, height, rows)


def read_pwg(path):
    """The pages of a PWG raster file, with their headers' resolution and
    page size name: [(Page, (xdpi, ydpi), name)]."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"RaS2", data[:4]
    at, pages = 4, []
    while at < len(data):
        header = data[at:at + 1796]
        at += 1796
        dpi = struct.unpack(">II", header[276:284])
        width, height = struct.unpack(">II", header[372:380])
        bits, = struct.unpack(">I", header[388:392])
        stride, = struct.unpack(">I", header[392:396])
        assert bits == 1, bits
        name = header[1732:1796].split(b"\0")[0].decode()
        rows = []
        while len(rows) < height:
            repeat = data[at] + 1
            at += 1
            line = bytearray()
            while len(line) < stride:
                n = data[at]
                at += 1
                if n < 128:
                    line += data[at:at + 1] * (n + 1)
                    at += 1
                else:
                    count = 257 - n
                    line += data[at:at + count]
                    at += count
            rows.extend([bytes(line)] * repeat)
        pages.append((Page(width, height, rows), dpi, name))
    return pages


def read_pdf_pages(path, dpi, work):
    """The PDF's pages rasterised by pdftoppm at `dpi` as 1-bit Pages."""
    prefix = os.path.join(work, os.path.basename(path) + "-page")
    subprocess.run(["pdftoppm", "-r", str(dpi), "-mono", path, prefix], check=True, timeout=120)
    pages = []
    for name in sorted(n for n in os.listdir(work) if n.startswith(os.path.basename(prefix)) and n.endswith(".pbm")):
        with open(os.path.join(work, name), "rb") as f:
            data = f.read()
        fields, at = [], 0
        while len(fields) < 3:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at)
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        at += 1
        assert fields[0] == b"P4"
        width, height = int(fields[1]), int(fields[2])
        stride = (width + 7) // 8
        rows = [data[at + y * stride:at + (y + 1) * stride] for y in range(height)]
        pages.append((name, Page(width, height, rows)))
    return pages
