"""The label printers' languages decoded in the tests' own code, by their
published rules and independently of the program's encoders: ZPL graphics
(^GF inline and ~DG downloaded, in compressed hex or Z64/B64) and EPL2 GW
images, into 1-bit bitmaps (a list of rows, each a list of dots, True =
black), and the bitmaps written as PBM or PNG for zbarimg to read."""
import base64
import os
import re
import struct
import subprocess
import time
import zlib


# --- ZPL --------------------------------------------------------------------

def field_crc(text):
    """The CRC of a Z64 or B64 field: CRC-16, polynomial 0x1021, from 0, not
    reflected, over the base64 text."""
    crc = 0
    for byte in text.encode("latin-1"):
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def _zb64_bytes(data):
    """The bytes of a ':Z64:text:crc' or ':B64:text:crc' field; a CRC that
    does not match is an error, as the printer takes it."""
    m = re.fullmatch(r":(Z64|B64):([A-Za-z0-9+/=\r\n]*):([0-9A-Fa-f]{4})\s*", data)
    if not m:
        raise ValueError("not a Z64/B64 field: %r" % data[:40])
    text = re.sub(r"[\r\n]", "", m.group(2))
    if field_crc(text) != int(m.group(3), 16):
        raise ValueError("the CRC %s is not the text's %04X" % (m.group(3), field_crc(text)))
    raw = base64.b64decode(text, validate=True)
    return zlib.decompress(raw) if m.group(1) == "Z64" else raw


def _hex_rows(data, bytes_per_row):
    """ZPL's compressed hex: G-Y repeat 1-19 and g-z 20-400 times the next
    digit (the two added), ',' fills the row with 0, '!' with 1, ':' repeats
    the row above. The rows as strings of hex digits."""
    nibbles_per_row = bytes_per_row * 2
    rows, row, count = [], "", 0
    for ch in data:
        if "G" <= ch <= "Y":
            count += ord(ch) - ord("G") + 1
        elif "g" <= ch <= "z":
            count += (ord(ch) - ord("g") + 1) * 20
        elif ch in "0123456789ABCDEFabcdef":
            row += ch.upper() * (count or 1)
            count = 0
        elif ch == ",":
            row += "0" * (nibbles_per_row - len(row))
        elif ch == "!":
            row += "F" * (nibbles_per_row - len(row))
        elif ch == ":":
            if row:
                raise ValueError("':' inside a row")
            rows.append(rows[-1] if rows else "0" * nibbles_per_row)
            continue
        else:
            continue
        while len(row) >= nibbles_per_row:
            rows.append(row[:nibbles_per_row])
            row = row[nibbles_per_row:]
    return rows


def _dots_of_bytes(data, bytes_per_row, rows, black=1):
    return [[(data[y * bytes_per_row + i // 8] >> (7 - i % 8) & 1) == black for i in range(bytes_per_row * 8)]
            for y in range(rows)]


def zpl_graphic(data, total, bytes_per_row):
    """The bitmap of a ZPL graphic's data (compressed hex, or a Z64/B64
    field) of `total` bytes in rows of `bytes_per_row`."""
    height = total // bytes_per_row
    if data.startswith((":Z64:", ":B64:")):
        raw = _zb64_bytes(data)
        if len(raw) != total:
            raise ValueError("the graphic holds %d bytes, not %d" % (len(raw), total))
    else:
        rows = _hex_rows(data, bytes_per_row)
        if len(rows) < height:
            raise ValueError("the graphic holds %d rows, not %d" % (len(rows), height))
        raw = bytes.fromhex("".join(rows[:height]))
    return _dots_of_bytes(raw, bytes_per_row, height)


def decode_zpl(job):
    """The labels of a ZPL job: (bitmap rows, copies) for every ^XA..^XZ
    format that recalls the graphic downloaded last under its name (~DG) or
    holds one (^GFA)."""
    text = job.decode("latin-1")
    graphics, labels = {}, []
    for m in re.finditer(r"~DG([^,]+),(\d+),(\d+),([^~^]*)|\^XA(.*?)\^XZ", text, re.S):
        if m.group(1):
            graphics[m.group(1)] = zpl_graphic(m.group(4).strip(), int(m.group(2)), int(m.group(3)))
            continue
        fmt = m.group(5)
        copies = int(re.search(r"\^PQ(\d+)", fmt).group(1)) if "^PQ" in fmt else 1
        recall = re.search(r"\^XG([^,^]+)", fmt)
        inline = re.search(r"\^GFA,(\d+),\d+,(\d+),([^^]*)", fmt)
        if recall and recall.group(1) in graphics:
            labels.append((graphics[recall.group(1)], copies))
        elif inline:
            labels.append((zpl_graphic(inline.group(3).strip(), int(inline.group(1)), int(inline.group(2))), copies))
    return labels


def zpl_formats(job):
    """The ^XA..^XZ formats of a ZPL stream, in order."""
    return re.findall(rb"\^XA.*?\^XZ", job, re.S)


# --- EPL2 -------------------------------------------------------------------

def decode_epl(job):
    """The labels of an EPL2 job: (bitmap rows, copies) for every label its
    GW images draw (raw bytes, 0 = black, placed at their x and y) until its
    P command."""
    labels, page = [], {}
    command = re.compile(rb"GW(\d+),(\d+),(\d+),(\d+)[,\n]|(?:^|\n)P(\d+)")
    at = 0
    while True:
        m = command.search(job, at)
        if not m:
            return labels
        if m.group(5):
            height = max(page) + 1 if page else 0
            labels.append(([page.get(y, []) for y in range(height)], int(m.group(5))))
            page, at = {}, m.end()
            continue
        x, y, width, height = (int(g) for g in m.groups()[:4])
        data = job[m.end():m.end() + width * height]
        if len(data) < width * height:
            raise ValueError("a GW image of %d bytes holds %d" % (width * height, len(data)))
        for row, dots in enumerate(_dots_of_bytes(data, width, height, black=0)):
            line = page.setdefault(y + row, [])
            line.extend([False] * (x + len(dots) - len(line)))
            line[x:x + len(dots)] = dots
        at = m.end() + width * height


# --- bitmaps ----------------------------------------------------------------

def read_pbm(path):
    """A raw PBM (P4) file's bitmap: 1 = black, rows padded to whole bytes."""
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"P4\s+(\d+)\s+(\d+)\s", data)
    width, height = int(m.group(1)), int(m.group(2))
    bytes_per_row = (width + 7) // 8
    rows = _dots_of_bytes(data[m.end():], bytes_per_row, height)
    return [r[:width] for r in rows]


def _packed(rows, width, black_bit):
    out = bytearray()
    for r in rows:
        line = bytearray((width + 7) // 8)
        for x in range(width):
            if (x < len(r) and r[x]) == (black_bit == 1):
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def write_pbm(rows, path):
    width = max((len(r) for r in rows), default=0)
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, len(rows)) + _packed(rows, width, 1))


def write_png(rows, path):
    """A 1-bit grey PNG (0 = black, as the format has it)."""
    width = max((len(r) for r in rows), default=0)
    stride = (width + 7) // 8
    packed = _packed(rows, width, 0)
    raw = b"".join(b"\0" + packed[y * stride:(y + 1) * stride] for y in range(len(rows)))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 1, 0, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def zbar_symbols(rows, directory):
    """Every symbol zbarimg reads in a bitmap, in any symbology, as
    "TYPE:DATA" ("EAN-13:4006381333931", "CODE-128:...")."""
    path = os.path.join(directory, "label-%d.pbm" % time.monotonic_ns())
    write_pbm(rows, path)
    out = subprocess.run(["zbarimg", "-q", path], capture_output=True, text=True)
    os.unlink(path)
    return out.stdout.split()


def zbar_read(rows, directory, kind="pbm"):
    """The Code 39 symbols zbarimg reads in a bitmap, written as PBM or PNG."""
    path = os.path.join(directory, "label-%d.%s" % (time.monotonic_ns(), kind))
    (write_png if kind == "png" else write_pbm)(rows, path)
    out = subprocess.run(["zbarimg", "-q", "--raw", "-Sdisable", "-Scode39.enable", path],
                         capture_output=True, text=True)
    os.unlink(path)
    return out.stdout.split()
