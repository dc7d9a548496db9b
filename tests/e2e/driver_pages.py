"""What office and 9-pin printer drivers of CUPS send, decoded back into page
bitmaps in the tests' own code: PCL raster (the LaserJet driver) and ESC/P
bit images (the 9-pin driver). The labels on a page are found by the blank
bands around them, so that zbar can read each one and they can be counted."""


def _pcl_commands(job):
    """The commands of a PCL stream in order: ("FF",) for a form feed, and
    (group, letter, value, data) for every parameter of an escape sequence,
    data being the bytes a W (or V) parameter carries."""
    i = 0
    while i < len(job):
        b = job[i]
        if b == 0x0C:
            yield ("FF", "", 0, b"")
            i += 1
            continue
        if b != 0x1B:
            i += 1
            continue
        kind = job[i + 1:i + 2]
        if not (b"!" <= kind <= b"/"):
            yield (kind.decode("latin-1"), "", 0, b"")
            i += 2
            continue
        group = kind.decode("latin-1") + chr(job[i + 2])
        i += 3
        while True:
            start = i
            while job[i:i + 1] in (b"+", b"-", b".") or job[i:i + 1].isdigit():
                i += 1
            value = float(job[start:i] or b"0")
            letter = chr(job[i])
            i += 1
            data = b""
            if letter.upper() in "WV" and group == "*b":
                data = job[i:i + int(value)]
                i += int(value)
            yield (group, letter.upper(), value, data)
            if letter.isupper():
                break


def decode_pcl(job):
    """The pages of a PCL raster job, each a list of rows of dots (True =
    black): ESC * r A starts the raster, ESC * b n W brings a row of n bytes,
    ESC * b n Y skips n blank rows and a form feed ends the page. Rows come
    uncompressed (ESC * b 0 M), as the driver sends the pages it gets."""
    pages, rows, mode, graphics = [], [], 0, False
    for group, letter, value, data in _pcl_commands(job):
        if group == "FF":
            if rows or graphics:
                pages.append(rows)
            rows, graphics = [], False
        elif (group, letter) == ("*r", "A"):
            graphics = True
        elif (group, letter) == ("*b", "M"):
            mode = int(value)
        elif (group, letter) == ("*b", "Y"):
            rows.extend([[]] * int(value))
        elif (group, letter) == ("*b", "W"):
            if mode != 0:
                raise ValueError("PCL rows of compression mode %d" % mode)
            rows.append([bool(byte >> (7 - k) & 1) for byte in data for k in range(8)])
    if rows:
        pages.append(rows)
    return pages


# Horizontal dots an inch of the 8-pin bit-image modes (ESC * m; ESC K L Y Z
# are modes 0 1 2 3); the page is drawn 240 dots an inch across, 216 down,
# where the pins are 1/72 inch (three rows) apart.
_ESCP_DPI = {0: 60, 1: 120, 2: 120, 3: 240, 4: 80}
_ESCP_ARGUMENTS = {"@": 0, "P": 0, "M": 0, "g": 0, "x": 1, "U": 1, "l": 1, "Q": 1, "2": 0, "0": 0, "1": 0,
                   "C": 1, "N": 1, "O": 0, "3": 1, "A": 1, "$": 2, "\\": 2, "J": 1, "<": 0, "E": 0, "F": 0,
                   "+": 1, "e": 2, "f": 2, "t": 1, "R": 1, "k": 1, "p": 1}


def decode_escp(job):
    """The pages of an ESC/P job (one a form feed), each a list of rows of
    dots (True = black): bit images of ESC * m nL nH and ESC K L Y Z placed
    at the head's position, which ESC $ and ESC \\ move across and line
    feeds (ESC 3, ESC A, ESC 0/1/2 spacing), ESC J move down."""
    pages, dots, x, y, spacing, i = [], set(), 0, 0, 36, 0
    while i < len(job):
        b = job[i]
        if b == 0x0C:
            pages.append(dots)
            dots, x, y = set(), 0, 0
        elif b == 0x0A:
            x, y = 0, y + spacing
        elif b == 0x0D:
            x = 0
        elif b == 0x1B:
            cmd = chr(job[i + 1])
            if cmd in "*KLYZ":
                mode, at = (job[i + 2], i + 3) if cmd == "*" else ("KLYZ".index(cmd), i + 2)
                if mode not in _ESCP_DPI:
                    raise ValueError("ESC/P bit image mode %d at %d" % (mode, i))
                columns, step = job[at] | job[at + 1] << 8, 240 // _ESCP_DPI[mode]
                data = job[at + 2:at + 2 + columns]
                for c in range(columns):
                    for p in range(8):
                        if data[c] >> (7 - p) & 1:
                            dots.update(((x + c * step + k, y + 3 * p) for k in range(step)))
                x += columns * step
                i = at + 2 + columns
                continue
            count = _ESCP_ARGUMENTS.get(cmd)
            if count is None:
                raise ValueError("ESC/P command ESC %r at %d" % (cmd, i))
            arg = job[i + 2:i + 2 + count]
            if cmd == "3":
                spacing = arg[0]
            elif cmd == "A":
                spacing = arg[0] * 3
            elif cmd in "012":
                spacing = {"0": 27, "1": 21, "2": 36}[cmd]
            elif cmd == "J":
                y += arg[0]
            elif cmd == "$":
                x = (arg[0] | arg[1] << 8) * 4
            elif cmd == "\\":
                x += int.from_bytes(arg, "little", signed=True) * 2
            i += 2 + count
            continue
        i += 1
    if dots:
        pages.append(dots)
    return [_rows_of(page) for page in pages]


def _rows_of(dots):
    """Dots (x, y) as rows; a 9-pin dot is 1/72 inch tall, so each covers three rows."""
    if not dots:
        return []
    width = max(x for x, _ in dots) + 1
    rows = [[False] * width for _ in range(max(y for _, y in dots) + 3)]
    for x, y in dots:
        for k in range(3):
            rows[y + k][x] = True
    return rows


# --- labels on a page -------------------------------------------------------

def _bands(flags, gap):
    """(start, end) of the runs of True in flags, runs apart by fewer than gap False joined."""
    bands = []
    for i, f in enumerate(flags):
        if not f:
            continue
        if bands and i - bands[-1][1] <= gap:
            bands[-1][1] = i + 1
        else:
            bands.append([i, i + 1])
    return bands


def labels_on_page(rows, gap):
    """The labels of a page: (x, y, rows of the label) for every block of ink
    that blank bands at least `gap` dots wide set apart, strips top to bottom
    and labels left to right in each."""
    labels = []
    for top, bottom in _bands([any(r) for r in rows], gap):
        strip = rows[top:bottom]
        width = max(len(r) for r in strip)
        columns = [any(len(r) > x and r[x] for r in strip) for x in range(width)]
        for left, right in _bands(columns, gap):
            labels.append((left, top, [r[left:right] for r in strip]))
    return labels
