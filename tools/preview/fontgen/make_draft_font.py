#!/usr/bin/env python3
"""One-off generator of the preview's draft-font glyph table.

Reads the misc-fixed 6x10 bitmap font of Debian's xfonts-base (PCF, gzip'd)
and writes a C++ source with one 6-column, 9-row glyph per code page 437
character code, for the print head of the preview (rows are pins 1 to 9,
columns 1/60 inch apart).

The 6x10 font leaves its top row empty for ASCII: rows 1..9 become pins
1..9, which gives 7-dot capitals and 2-dot descenders.  A glyph that uses
row 0 (accented capitals, box drawing, shades) is taken from the 6x9 font
of the same family instead, whose 9 rows map directly onto the pins; both
fonts share the baseline between pins 7 and 8.

Drawn for the print head instead (a 9-pin draft font's look): the period,
comma, colon and semicolon (dots on the baseline, pin 7, rather than the
screen font's small crosses) and the dollar sign (an S with a stroke
through it).  Letters with descenders keep one dot below the baseline
instead of two (pin 8 takes the bottom row of the tail, pin 9 stays
empty), so a text line printed 28/216 inch above a bar code stays clear of
its bars.

Licence of both fonts (font-misc-misc, /usr/share/doc/xfonts-base/copyright):
"Public domain font.  Share and enjoy."

Usage (scripts/bootstrap.sh --with-font-generator installs xfonts-base):
  make_draft_font.py [6x10.pcf.gz] [6x9.pcf.gz] > ../draft_font_glyphs.cpp
"""
import gzip
import struct
import sys
import unicodedata

PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_COMPRESSED_METRICS = 0x100


class PcfFont:
    def __init__(self, path):
        with gzip.open(path, "rb") as f:
            self.data = f.read()
        if self.data[:4] != b"\x01fcp":
            raise SystemExit(f"{path}: not a PCF font")
        (count,) = struct.unpack_from("<i", self.data, 4)
        self.tables = {}
        for i in range(count):
            ttype, fmt, size, offset = struct.unpack_from("<iiii", self.data, 8 + 16 * i)
            self.tables[ttype] = (fmt, offset)
        self._read_metrics()
        self._read_bitmaps()
        self._read_encodings()

    def _table(self, ttype):
        fmt, offset = self.tables[ttype]
        (fmt2,) = struct.unpack_from("<i", self.data, offset)
        endian = ">" if fmt2 & 4 else "<"
        return fmt2, endian, offset + 4

    def _read_metrics(self):
        fmt, e, pos = self._table(PCF_METRICS)
        self.metrics = []
        if fmt & PCF_COMPRESSED_METRICS:
            (n,) = struct.unpack_from(e + "h", self.data, pos)
            pos += 2
            for i in range(n):
                lsb, rsb, width, ascent, descent = (b - 0x80 for b in self.data[pos:pos + 5])
                self.metrics.append((lsb, rsb, width, ascent, descent))
                pos += 5
        else:
            (n,) = struct.unpack_from(e + "i", self.data, pos)
            pos += 4
            for i in range(n):
                lsb, rsb, width, ascent, descent, _ = struct.unpack_from(e + "hhhhhH", self.data, pos)
                self.metrics.append((lsb, rsb, width, ascent, descent))
                pos += 12

    def _read_bitmaps(self):
        fmt, e, pos = self._table(PCF_BITMAPS)
        (n,) = struct.unpack_from(e + "i", self.data, pos)
        pos += 4
        self.offsets = struct.unpack_from(e + f"{n}i", self.data, pos)
        pos += 4 * n
        sizes = struct.unpack_from(e + "4i", self.data, pos)
        pos += 16
        self.bitmap_base = pos
        self.row_pad = 1 << (fmt & 3)
        self.msb_byte = bool(fmt & 4)
        self.msb_bit = bool(fmt & 8)
        self.scan_unit = 1 << ((fmt >> 4) & 3)
        del sizes

    def _read_encodings(self):
        fmt, e, pos = self._table(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, default = struct.unpack_from(e + "5h", self.data, pos)
        pos += 10
        count = (max2 - min2 + 1) * (max1 - min1 + 1)
        indices = struct.unpack_from(e + f"{count}H", self.data, pos)
        self.encoding = (min2, max2, min1, max1, indices)

    def glyph_index(self, codepoint):
        min2, max2, min1, max1, indices = self.encoding
        b1, b2 = codepoint >> 8, codepoint & 0xFF
        if not (min1 <= b1 <= max1 and min2 <= b2 <= max2):
            return None
        index = indices[(b1 - min1) * (max2 - min2 + 1) + (b2 - min2)]
        return None if index == 0xFFFF else index

    def cell_rows(self, codepoint, cell_ascent, cell_rows, cell_width):
        """The glyph as a list of cell_rows integers, bit (cell_width-1) = left column."""
        index = self.glyph_index(codepoint)
        if index is None:
            return None
        lsb, rsb, width, ascent, descent = self.metrics[index]
        stride = (((rsb - lsb) + 7) // 8 + self.row_pad - 1) // self.row_pad * self.row_pad
        base = self.bitmap_base + self.offsets[index]
        rows = [0] * cell_rows
        for r in range(ascent + descent):
            raw = bytearray(self.data[base + r * stride: base + (r + 1) * stride])
            if self.msb_byte != self.msb_bit and self.scan_unit > 1:
                for u in range(0, len(raw), self.scan_unit):
                    raw[u:u + self.scan_unit] = raw[u:u + self.scan_unit][::-1]
            if not self.msb_bit:
                raw = bytearray(int(f"{b:08b}"[::-1], 2) for b in raw)
            cell_row = cell_ascent - ascent + r
            for c in range(rsb - lsb):
                if raw[c // 8] & (0x80 >> (c % 8)):
                    x = lsb + c
                    if not (0 <= cell_row < cell_rows and 0 <= x < cell_width):
                        raise SystemExit(f"U+{codepoint:04X}: ink outside the cell")
                    rows[cell_row] |= 1 << (cell_width - 1 - x)
        return rows


# Drawn glyphs: rows for pins 1 to 9, "#" = dot, columns 1/60 inch apart.
DRAWN = {
    ".": ["......"] * 6 + ["..##..", "......", "......"],
    ",": ["......"] * 6 + ["..##..", "..#...", "......"],
    ":": ["......"] * 2 + ["..##..", "......", "......", "......", "..##..", "......", "......"],
    ";": ["......"] * 2 + ["..##..", "......", "......", "......", "..##..", "..#...", "......"],
    "$": ["..#...", ".####.", "#.#...", ".###..", "..#.#.", "####..", "..#...", "......", "......"],
}


def drawn_rows(picture):
    return [int(row.replace(".", "0").replace("#", "1"), 2) for row in picture]


def short_descender(rows):
    """A two-dot descender as one dot: the tail's bottom row on pin 8."""
    return rows[:7] + [rows[8], 0]


def cp437_char(code):
    return bytes([code]).decode("cp437")


def main():
    path10 = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/X11/misc/6x10.pcf.gz"
    path9 = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/fonts/X11/misc/6x9.pcf.gz"
    font10, font9 = PcfFont(path10), PcfFont(path9)
    glyphs = {}
    sources = {}
    for code in list(range(32, 127)) + list(range(128, 256)):
        ch = cp437_char(code)
        cp = ord(ch)
        if ch in DRAWN:
            glyphs[code], sources[code] = drawn_rows(DRAWN[ch]), "drawn"
            continue
        rows = font10.cell_rows(cp, 8, 10, 6)
        if rows is not None and rows[0] == 0:
            glyphs[code], sources[code] = rows[1:], "6x10"
        else:
            rows = font9.cell_rows(cp, 7, 9, 6)
            if rows is None:
                raise SystemExit(f"no glyph for code page 437 code {code} (U+{cp:04X})")
            glyphs[code], sources[code] = rows, "6x9"
        if glyphs[code][8] != 0 and unicodedata.category(ch).startswith("L"):
            glyphs[code] = short_descender(glyphs[code])
            sources[code] += ", one-dot descender"

    out = sys.stdout
    out.write("// Generated by tools/preview/fontgen/make_draft_font.py from the misc-fixed\n")
    out.write("// 6x10 and 6x9 bitmap fonts of Debian's xfonts-base (font-misc-misc), with\n")
    out.write("// the punctuation and the descenders of a 9-pin draft font (see the generator).\n")
    out.write("// Font licence: \"Public domain font.  Share and enjoy.\"\n")
    out.write("// Do not edit by hand; run the generator again instead.\n")
    out.write("#include \"tools/preview/draft_font.h\"\n\n")
    out.write("namespace tav::preview {\n\n")
    out.write("// Per character code: 9 rows, top (pin 1) first; bit 5 is the left column.\n")
    out.write("const std::array<DraftGlyph, 256> draftGlyphs = {{\n")
    for code in range(256):
        rows = glyphs.get(code, [0] * 9)
        if code in glyphs:
            ch = cp437_char(code)
            note = f"0x{code:02X} U+{ord(ch):04X}" + (f" '{ch}'" if 32 < code < 127 and ch != "\\" else "")
            if sources[code] != "6x10":
                note += f" ({sources[code]})"
        else:
            note = f"0x{code:02X} control code, no glyph"
        body = ", ".join(f"0x{r:02X}" for r in rows)
        out.write(f"    {{{{{body}}}}},  // {note}\n")
    out.write("}};\n\n}  // namespace tav::preview\n")


if __name__ == "__main__":
    main()
