#!/usr/bin/env python3
"""One label page written as a PNG by tavomire-print against the zint command
line writing the same symbol as a PNG at the same size, both timed as whole
processes (start-up included), side by side: A B A B ... over PAIRS pairs
after one warm-up pair, for each symbology at 203, 300 and 600 dpi, the ratio
A/B taken pair by pair so that it holds while the machine's speed drifts.

    A: tavomire-print --format png -o DIR/ours.png --media oe_2.25x1.25-label_2.25x1.25in
           --resolution DPI --symbology S CODE TEXT
    B: zint -b TYPE -d CODE --scale X/2 [--height H/X] -o DIR/zint.png

X and H, the module and the bar height in dots, are read from the page A
writes (zint draws 2 pixels a module at scale 1); the sizes both PNGs turn
out to have are printed beside the times. Each output file is removed before
its run, outside the timing.

    bench/label_page_vs_zint.py BUILD_DIR [PAIRS]   (PAIRS: 101 unless given)

Prints a line a page (wall times, the ratio as median [min - max], the CPU
time ratio, the symbol's size in each) and one of the two programs' start
alone (each printing its version), then one JSON object. Goal: A within
1.0 times B. The figures are printed, not checked."""
import json
import os
import struct
import sys
import tempfile
import zlib

from process_timing import timed, spread

MEDIA = "oe_2.25x1.25-label_2.25x1.25in"
TEXT = "BRASS HINGE $1.95"
# The symbology, its code (as bench/label_layout_bench.cpp) and zint's name
# of the same encoder.
PAGES = [("code39", "WIDGET-7", "CODE39"), ("ean13", "4006381333931", "EANX_CHK"),
         ("upca", "036000291452", "UPCA_CHK"), ("ean8", "96385074", "EANX_CHK"),
         ("code128", "WIDGET-12345", "CODE128"), ("qr", "https://example.com/p/4711", "QRCODE")]
RESOLUTIONS = (203, 300, 600)



def black_rows(path):
    """The PNG's pixels as rows of booleans (True: black), for the 1-bit grey
    and 1-bit palette files the two programs write."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat, palette = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [body[i:i + 3] for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if depth != 1 or colour not in (0, 3):
        raise RuntimeError("%s: not a 1-bit grey or palette PNG" % path)
    dark = (lambda v: v == 0) if colour == 0 else (lambda v: sum(palette[v]) < 384)
    raw, stride, rows, previous = zlib.decompress(idat), (width + 7) // 8, [], bytes((width + 7) // 8)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):  # PNG's filters, a byte the unit at this depth
            left, up, corner = line[i - 1] if i else 0, previous[i], previous[i - 1] if i else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                near = min((abs(p - left), left), (abs(p - up), up), (abs(p - corner), corner), key=lambda t: t[0])
                line[i] = (line[i] + near[1]) & 255
        previous = bytes(line)
        rows.append([dark((line[x >> 3] >> (7 - (x & 7))) & 1) for x in range(width)])
    return rows


def runs_of(row):
    """The runs of a row from its first black pixel to its last, as
    (start, length, black)."""
    runs, x = [], row.index(True)
    last = len(row) - 1 - row[::-1].index(True)
    while x <= last:
        end = x
        while end <= last and row[end] == row[x]:
            end += 1
        runs.append((x, end - x, row[x]))
        x = end
    return runs


def symbol_size(rows, matrix):
    """(module, bar height, symbol width) in pixels. A linear symbol: the row
    repeated most often (a row through the bars), its narrowest run, how many
    rows in a row repeat it, and its first to last black pixel. A QR Code:
    the first row through a finder pattern (runs of 1, 1, 3, 1, 1 modules),
    its module, and the first finder's left to the last's right edge."""
    inked = [tuple(r) for r in rows if any(r)]
    if matrix:
        for row in rows:
            if not any(row):
                continue
            runs = runs_of(row)
            finders = [i for i in range(len(runs) - 4) if runs[i][2] and runs[i][1] == runs[i + 1][1] ==
                       runs[i + 3][1] == runs[i + 4][1] and runs[i + 2][1] == 3 * runs[i][1]]
            if len(finders) >= 2:
                first, last = runs[finders[0]], runs[finders[-1] + 4]
                return first[1], 0, last[0] + last[1] - first[0]
        raise RuntimeError("no QR Code finder pattern found")
    common = max(set(inked), key=lambda r: (inked.count(r), len(runs_of(list(r)))))
    runs = runs_of(list(common))
    best = longest = 0
    for row in rows:
        longest = longest + 1 if tuple(row) == common else 0
        best = max(best, longest)
    return min(r[1] for r in runs), best, runs[-1][0] + runs[-1][1] - runs[0][0]



def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 101
    tool = os.path.join(build, "tools", "print", "tavomire-print")
    pages = []
    with tempfile.TemporaryDirectory(prefix="tavomire-bench-") as scratch:
        ours, theirs = os.path.join(scratch, "ours.png"), os.path.join(scratch, "zint.png")
        for symbology, code, zint_type in PAGES:
            for dpi in RESOLUTIONS:
                a = [tool, "--format", "png", "-o", ours, "--media", MEDIA, "--resolution", str(dpi),
                     "--symbology", symbology, "--", code, TEXT]
                timed(a, ours)
                module, height, width = symbol_size(black_rows(ours), symbology == "qr")
                b = ["zint", "-b", zint_type, "-d", code, "--scale", "%g" % (module / 2), "-o", theirs]
                if symbology != "qr":
                    b[5:5] = ["--height", "%g" % (height / module)]
                timed(b, theirs)
                zint_size = symbol_size(black_rows(theirs), symbology == "qr")
                results = {"a": [], "b": []}
                for turn in range(runs + 1):  # the first pair is the warm-up
                    pair = (timed(a, ours), timed(b, theirs))
                    if turn:
                        results["a"].append(pair[0])
                        results["b"].append(pair[1])
                a_wall = [r[0] for r in results["a"]]
                b_wall = [r[0] for r in results["b"]]
                page = {
                    "symbology": symbology, "dpi": dpi, "pairs": runs, "zint": " ".join(b[:-2]),
                    "module_bar_height_width": [module, height, width], "zint_module_bar_height_width": zint_size,
                    "ours_wall_ms": spread(a_wall, 1e3, "%.2f"), "zint_wall_ms": spread(b_wall, 1e3, "%.2f"),
                    "wall_ratio": spread([x / y for x, y in zip(a_wall, b_wall)], 1.0, "%.2f"),
                    "cpu_ratio": spread([x[1] / y[1] for x, y in zip(results["a"], results["b"]) if y[1] > 0],
                                        1.0, "%.2f"),
                }
                pages.append(page)
                print("%-8s %3d dpi  ours %s ms  zint %s ms  ratio %s  cpu %s  X/bars/width %s, zint's %s"
                      % (symbology, dpi, page["ours_wall_ms"]["text"], page["zint_wall_ms"]["text"],
                         page["wall_ratio"]["text"], page["cpu_ratio"]["text"], "/".join(map(str, [module, height, width])),
                         "/".join(map(str, zint_size))), file=sys.stderr)
        # The start alone: both programs print their version and end.
        a, b = [tool, "--version"], ["zint", "--version"]
        starts = {"a": [], "b": []}
        for turn in range(runs + 1):
            pair = (timed(a, ours), timed(b, theirs))
            if turn:
                starts["a"].append(pair[0][0])
                starts["b"].append(pair[1][0])
        start = {"ours_wall_ms": spread(starts["a"], 1e3, "%.2f"), "zint_wall_ms": spread(starts["b"], 1e3, "%.2f"),
                 "wall_ratio": spread([x / y for x, y in zip(starts["a"], starts["b"])], 1.0, "%.2f")}
        print("--version          ours %s ms  zint %s ms  ratio %s" % (
            start["ours_wall_ms"]["text"], start["zint_wall_ms"]["text"], start["wall_ratio"]["text"]), file=sys.stderr)
    print(json.dumps({"load_average": os.getloadavg(), "cpus": os.cpu_count(), "media": MEDIA, "pages": pages,
                      "version_only": start}))


if __name__ == "__main__":
    main()
