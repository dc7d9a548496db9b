"""What the fault scenarios (test_faults_*.py) share: the program's fixed
texts, the way to each screen, companion file sets written by tavomire-mkdb,
routines assembled by nasm in memory-image files, and checks of the error
screen, the printer box and the missing-files screen cell by cell."""
import hashlib
import os
import re
import subprocess
import tempfile

from tmux_harness import find_binary

ENTRY = "ENTER/SCAN PRODUCT #:"
PROMPT = "ENTER OR SCAN PRODUCT CODE:"
COUNT = "NUMBER OF LABELS TO PRINT:"
TITLE = "Press Any Key To Continue"
MENU = "Quit/DOS"
BOX_TEXT = "   PRINTER DOES NOT RESPOND -- (R)-Retry  (A)-Abort   "
FILES_NOT_FOUND = "FILES NOT FOUND!"
NOT_FOUND_BOX = " RECORD DOES NOT EXIST - PRESS THE [Escape] KEY "
ILLEGAL = "ILLEGAL CHARACTER"
ENLARGE = "Please enlarge the terminal to 80 x 25"
COMPANION_FILES = ("DATABASE.QAR", "PROCODE1.QAR", "PROCODE2.QAR", "PROCODE3.QAR", "SYS11.MCH", "SYS12.MCH")
MESSAGE_COLOURS = 0x4F          # bright white on red

PRODUCTS = "code,description,price\nWIDGET-7,WIDGET,1995\n" + "".join(
    "F%d,FILLER %d,%d\n" % (n, n, n) for n in range(2, 9000))


# -- files --------------------------------------------------------------------

def mkdb_tool():
    build = os.environ.get("TAVOMIRE_BUILD_DIR") or os.path.dirname(find_binary())
    return os.path.join(build, "tools", "mkdb", "tavomire-mkdb")


def make_companion_set(directory, products=PRODUCTS):
    """Writes the six companion files into directory (created)."""
    with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as f:
        f.write(products)
    try:
        subprocess.run([mkdb_tool(), f.name, directory], check=True, stdout=subprocess.DEVNULL)
    finally:
        os.unlink(f.name)


def snapshot(directory):
    """Every file of the directory (not below it) with the digest of its bytes."""
    result = {}
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                result[name] = hashlib.sha256(f.read()).hexdigest()
        else:
            result[name] = "(not a file)"
    return result


def assemble(source):
    """The flat binary of a 16-bit NASM source."""
    with tempfile.TemporaryDirectory(prefix="tavomire-nasm-") as work:
        asm = os.path.join(work, "routine.asm")
        out = os.path.join(work, "routine.bin")
        with open(asm, "w") as f:
            f.write("bits 16\n" + source)
        subprocess.run(["nasm", "-f", "bin", "-o", out, asm], check=True)
        with open(out, "rb") as f:
            return f.read()


def memory_image(data, segment=0x5000, offset=0xFE00, mark=253, length=None):
    """A memory-image file: mark, segment, offset and length (little-endian), data."""
    length = len(data) if length is None else length
    return (bytes([mark]) + segment.to_bytes(2, "little") + offset.to_bytes(2, "little")
            + length.to_bytes(2, "little") + data)


def write_file(directory, name, data):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


# -- the way to each screen ---------------------------------------------------------

def run_option_menus(t, first_key="Enter", size_key="Enter"):
    """From the main menu: first_key chooses the flow ("Enter" the keyboard
    flow, "u" the database flow); descriptions and prices on; size_key in
    the size menu ("Enter" size 1, "5" size 5, "p" no bar codes)."""
    t.send_keys(first_key)
    t.wait_for_text("Print Descriptions on Labels")
    t.send_keys("Enter")
    t.wait_for_text("Print Prices on Labels")
    t.send_keys("Enter")
    t.wait_for_text("Bar Code Size:")
    t.send_keys(size_key)


def reach_entry(t, size_key="Enter"):
    t.reach_main_menu()
    run_option_menus(t, "Enter", size_key)
    return t.wait_for_text(ENTRY)


def reach_database_prompt(t, timeout=10.0):
    t.reach_main_menu()
    run_option_menus(t, "u")
    return t.wait_until(lambda s: s.contains(PROMPT) and s.text(7, 33, 16) == " " * 16,
                        "the empty product code prompt", timeout)


def reach_count(t, code, text_line="", size_key="Enter"):
    reach_entry(t, size_key)
    t.send_text(code)
    t.send_keys("Enter")
    t.wait_for_cursor(lambda c: (c["row"], c["column"]) == (10, 26), "the cursor on the text field")
    if text_line:
        t.send_text(text_line)
    t.send_keys("Enter")
    return t.wait_for_text(COUNT)


def start_run(t, code, count, text_line="", size_key="Enter"):
    reach_count(t, code, text_line, size_key)
    t.send_text(str(count))
    t.send_keys("Enter")


# -- checks of whole screens ------------------------------------------------------

def error_screen_problems(screen, message, number):
    """How the screen differs from the error screen of that message and
    error number: rows 6, 8, 10 and 12 from column 12, every other cell blank."""
    problems = []
    expected = {
        6: "->   ->   ->   ->  " + message + "  <-   <-   <-   <-",
        8: "->   ->   ->   ->   Error #: %d - L  <-   <-   <-   <-" % number,
    }
    for row, text in expected.items():
        if screen.row_text(row) != " " * 11 + text + " " * (80 - 11 - len(text)):
            problems.append("row %d: %r" % (row, screen.row_text(row)))
    for row in (10, 12):
        if not re.fullmatch(r" {11}->   ->   ->   ->   ->  \d+  <-   <-   <-   <-   <- *", screen.row_text(row)):
            problems.append("row %d: %r" % (row, screen.row_text(row)))
    for row in range(1, 26):
        if row not in (6, 8, 10, 12) and screen.row_text(row).strip():
            problems.append("row %d not blank: %r" % (row, screen.row_text(row)))
    return problems


def wait_error_screen(t, message, number, timeout=30.0):
    """Waits for the complete error screen; returns it."""
    return t.wait_until(lambda s: not error_screen_problems(s, message, number),
                        "the error screen %r, error %d" % (message, number), timeout)


def box_problems(screen, palette):
    """How the screen differs from the printer box: rows 15 to 17, columns 12
    to 67, single lines, bright white on red; row 21 blank inside the frame."""
    problems = []
    rows = {15: "\u250c" + "\u2500" * 54 + "\u2510", 16: "\u2502" + BOX_TEXT + "\u2502",
            17: "\u2514" + "\u2500" * 54 + "\u2518"}
    for row, text in rows.items():
        if screen.text(row, 12, 56) != text:
            problems.append("row %d: %r" % (row, screen.text(row, 12, 56)))
        if not all(c.shows(MESSAGE_COLOURS, palette) for c in screen.cells(row, 12, 56)):
            problems.append("row %d is not bright white on red" % row)
    if screen.text(21, 2, 78) != " " * 78:
        problems.append("row 21: %r" % screen.text(21, 2, 78))
    return problems


def wait_box(t, palette, timeout=30.0):
    return t.wait_until(lambda s: not box_problems(s, palette), "the printer box", timeout)


def files_not_found_problems(screen, palette):
    """How the screen differs from the missing-files screen: the box of rows
    5 to 11, columns 15 to 64, its five lines, "Press Any Key" on row 14, all
    bright white on red, and nothing else."""
    inside = {6: "                FILES NOT FOUND!                ", 7: " " * 48,
              8: "    The Bar Code label printing program must be ",
              9: "located on the same disk and directory as your  ",
              10: "QARNO files to use the QARNO Database function. "}
    expected = {5: "\u250c" + "\u2500" * 48 + "\u2510", 11: "\u2514" + "\u2500" * 48 + "\u2518"}
    for row, text in inside.items():
        expected[row] = "\u2502" + text + "\u2502"
    problems = []
    for row in range(1, 26):
        line = screen.row_text(row)
        if row in expected:
            want = " " * 14 + expected[row] + " " * 16
            if line != want:
                problems.append("row %d: %r" % (row, line))
            elif not all(c.shows(MESSAGE_COLOURS, palette) for c in screen.cells(row, 15, 50)):
                problems.append("row %d is not bright white on red" % row)
        elif row == 14:
            if line != " " * 32 + "Press Any Key" + " " * 35:
                problems.append("row 14: %r" % line)
            elif not all(c.shows(MESSAGE_COLOURS, palette) for c in screen.cells(14, 33, 13)):
                problems.append("row 14 is not bright white on red")
        elif line.strip():
            problems.append("row %d not blank: %r" % (row, line))
    return problems


def run_cases(test, cases, run, workers=4):
    """Runs run(*arguments) for every (name, arguments) of cases, a few at a
    time, each in tmux servers of its own; a failure is reported as the
    test's sub-test of that name."""
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(max_workers=workers) as pool:
        futures = [(name, pool.submit(run, *arguments)) for name, arguments in cases]
        for name, future in futures:
            with test.subTest(case=name):
                future.result()
