"""Drives the real tavomire binary in a detached tmux session.

A session runs the binary through a small shell wrapper in a tmux server of
its own (a private socket), in a window of a given size and with a given TERM,
environment and working directory. The wrapper records the terminal's line
settings (`stty -g`) before and after the run, the program's process id and
its exit status (128 + n when signal n ended it), and keeps the pane open
afterwards so that the last screen can still be read.

The screen is read with `capture-pane -p -e -N` and the SGR stream replayed
into per-cell state: character, foreground, background, bold, blink, reverse,
underline. Nothing here sleeps a fixed time before looking: every wait polls
with a bounded timeout.

    from tmux_harness import TmuxSession
    with TmuxSession(term="xterm-256color") as t:
        t.wait_for_text("Press Any Key")
        t.send_keys("x")
        screen = t.wait_for_text("Create Labels")
        assert screen.cell(10, 5).bg == 5
        t.send_keys("q")
        assert t.wait_exit() == 0

Rows and columns are counted from 1, as on the program's own screen.

The program's own texts and colours, and the ways from the start to each of
its screens (the main menu, the entry screen, the label count, the database
flow's prompt, a print run), are defined here once for every script; the
printer's side (the bytes a run must produce, a capture file, a FIFO printer)
is in printer_bytes.py. Every script is a unittest module.
"""

import os
import shlex
import shutil
import signal as signals
import subprocess
import tempfile
import time

DEFAULT_TIMEOUT = 10.0
POLL_INTERVAL = 0.03
# A person's pause between two keys: well over the longest gap within a
# scanner's burst, which the program tells from typing (a burst ended by
# Enter is never a label count).
TYPING_PAUSE = 0.15

# How each terminal type shows colours: 16 colours, or 8 with bold for bright.
PALETTE_FOR_TERM = {
    "tmux-256color": "sixteen",
    "xterm-256color": "sixteen",
    "screen": "eight",
    "screen-256color": "sixteen",
}

TERMS = ("screen", "tmux-256color", "xterm-256color")

# Variables passed through from the test's own environment.
PASSED_THROUGH = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS")

# The program's fixed texts that mark its screens.
TITLE = "Press Any Key To Continue"
MENU = "Quit/DOS"
ENTRY = "ENTER/SCAN PRODUCT #:"
PROMPT = "ENTER OR SCAN PRODUCT CODE:"
COUNT = "NUMBER OF LABELS TO PRINT:"
BOX_TEXT = "   PRINTER DOES NOT RESPOND -- (R)-Retry  (A)-Abort   "
FILES_NOT_FOUND = "FILES NOT FOUND!"
NOT_FOUND_BOX = " RECORD DOES NOT EXIST - PRESS THE [Escape] KEY "
ILLEGAL = "ILLEGAL CHARACTER"
ENLARGE = "Please enlarge the terminal to 80 x 25"

# The attribute bytes the screens are drawn in (background x 16 + foreground,
# 80h blinking); Cell.shows() tells how each looks on a terminal.
NORMAL = 0x1E             # yellow on blue
HIGHLIGHT = 0x5E          # yellow on magenta
BLINKING = 0x9E           # blinking yellow on blue
ALERT = 0x4F              # bright white on red: the alert boxes
MONO_NORMAL = 0x10        # a monochrome display: ordinary text
MONO_HIGHLIGHT = 0x70     # a monochrome display: reverse video
MODE2_HIGHLIGHT = 0x4E    # video mode 2: yellow on red


def find_binary():
    """The binary under test: $TAVOMIRE_BIN, else $TAVOMIRE_BUILD_DIR/tavomire."""
    path = os.environ.get("TAVOMIRE_BIN")
    if not path and os.environ.get("TAVOMIRE_BUILD_DIR"):
        path = os.path.join(os.environ["TAVOMIRE_BUILD_DIR"], "tavomire")
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError("set TAVOMIRE_BIN to the tavomire binary (found: %r)" % path)
    return os.path.abspath(path)


def build_dir():
    """The build directory: $TAVOMIRE_BUILD_DIR, else the binary's folder."""
    return os.environ.get("TAVOMIRE_BUILD_DIR") or os.path.dirname(find_binary())


def pc_to_ansi(colour):
    """PC colour numbers swap bits 0 and 2 against ANSI (PC 1 blue is ANSI 4)."""
    return (colour & 8) | ((colour & 1) << 2) | (colour & 2) | ((colour >> 2) & 1)


def expected_style(attribute, palette):
    """The cell state an attribute byte should show as, for a palette
    ('sixteen', 'eight' or 'mono'): a dict of fg, bg, bold, blink, reverse."""
    fg = attribute & 15
    bg = (attribute >> 4) & 7
    blink = bool(attribute & 0x80)
    if palette == "mono":
        return {"fg": None, "bg": None, "bold": bool(fg & 8), "blink": blink,
                "reverse": (attribute & 0x77) == 0x70}
    if palette == "sixteen":
        return {"fg": pc_to_ansi(fg), "bg": pc_to_ansi(bg), "bold": False, "blink": blink, "reverse": False}
    return {"fg": pc_to_ansi(fg & 7), "bg": pc_to_ansi(bg), "bold": bool(fg & 8), "blink": blink,
            "reverse": False}


class Cell:
    __slots__ = ("char", "fg", "bg", "bold", "blink", "reverse", "underline")

    def __init__(self, char=" ", fg=None, bg=None, bold=False, blink=False, reverse=False, underline=False):
        self.char = char
        self.fg = fg            # None: the terminal's default; else a colour index 0..255
        self.bg = bg
        self.bold = bold
        self.blink = blink
        self.reverse = reverse
        self.underline = underline

    def style(self):
        return {"fg": self.fg, "bg": self.bg, "bold": self.bold, "blink": self.blink, "reverse": self.reverse}

    def shows(self, attribute, palette):
        """True when the cell looks as the attribute byte should on the palette."""
        return self.style() == expected_style(attribute, palette)

    def __repr__(self):
        flags = "".join(f for f, on in (("B", self.bold), ("K", self.blink), ("R", self.reverse),
                                          ("U", self.underline)) if on)
        return "Cell(%r fg=%s bg=%s %s)" % (self.char, self.fg, self.bg, flags)


class _Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = None
        self.bg = None
        self.bold = False
        self.blink = False
        self.reverse = False
        self.underline = False

    def apply(self, params):
        codes = [int(p) if p.isdigit() else 0 for p in params.replace(":", ";").split(";")] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c == 1:
                self.bold = True
            elif c == 4:
                self.underline = True
            elif c in (5, 6):
                self.blink = True
            elif c == 7:
                self.reverse = True
            elif c == 22:
                self.bold = False
            elif c == 24:
                self.underline = False
            elif c == 25:
                self.blink = False
            elif c == 27:
                self.reverse = False
            elif 30 <= c <= 37:
                self.fg = c - 30
            elif 90 <= c <= 97:
                self.fg = c - 90 + 8
            elif c == 39:
                self.fg = None
            elif 40 <= c <= 47:
                self.bg = c - 40
            elif 100 <= c <= 107:
                self.bg = c - 100 + 8
            elif c == 49:
                self.bg = None
            elif c in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    value = codes[i + 2]
                    i += 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    value = tuple(codes[i + 2:i + 5])
                    i += 4
                else:
                    value = None
                    i += 1
                if c == 38:
                    self.fg = value
                else:
                    self.bg = value
            i += 1

    def cell(self, char):
        return Cell(char, self.fg, self.bg, self.bold, self.blink, self.reverse, self.underline)


class Screen:
    """The pane's cells, replayed from a capture with escape sequences."""

    def __init__(self, rows):
        self.rows = rows            # list of lists of Cell

    @classmethod
    def from_capture(cls, text, width, height):
        pen = _Pen()
        rows = []
        for line in text.split("\n")[:height]:
            row = []
            i = 0
            while i < len(line):
                ch = line[i]
                if ch == "\x1b":
                    if i + 1 < len(line) and line[i + 1] == "[":
                        j = i + 2
                        while j < len(line) and not ("\x40" <= line[j] <= "\x7e"):
                            j += 1
                        if j < len(line) and line[j] == "m":
                            pen.apply(line[i + 2:j])
                        i = j + 1
                    elif i + 1 < len(line) and line[i + 1] == "]":
                        j = line.find("\x1b\\", i)      # OSC, e.g. a hyperlink: skipped
                        i = len(line) if j < 0 else j + 2
                    else:
                        i += 2
                    continue
                row.append(pen.cell(ch))
                i += 1
            while len(row) < width:
                row.append(Cell())
            rows.append(row[:width])
        while len(rows) < height:
            rows.append([Cell() for _ in range(width)])
        return cls(rows)

    @property
    def height(self):
        return len(self.rows)

    @property
    def width(self):
        return len(self.rows[0]) if self.rows else 0

    def cell(self, row, column):
        return self.rows[row - 1][column - 1]

    def cells(self, row, column, count):
        return self.rows[row - 1][column - 1:column - 1 + count]

    def row_text(self, row):
        return "".join(c.char for c in self.rows[row - 1])

    def text(self, row, column, count):
        return "".join(c.char for c in self.cells(row, column, count))

    def lines(self):
        return [self.row_text(r) for r in range(1, self.height + 1)]

    def find(self, text):
        """(row, column) of the first place the text shows, or None."""
        for r in range(1, self.height + 1):
            at = self.row_text(r).find(text)
            if at >= 0:
                return r, at + 1
        return None

    def contains(self, text):
        return self.find(text) is not None

    def same_as(self, other):
        """Same characters and styles in every cell."""
        return self.height == other.height and self.width == other.width and all(
            a.char == b.char and a.style() == b.style() and a.underline == b.underline
            for ra, rb in zip(self.rows, other.rows) for a, b in zip(ra, rb))

    def __str__(self):
        return "\n".join(self.lines())


class ProgramEnded(AssertionError):
    pass


class TmuxSession:
    """One run of the binary in a tmux window of its own."""

    def __init__(self, binary=None, width=80, height=25, term="tmux-256color", env=None, cwd=None,
                 capture_stderr=True, lang="C.UTF-8", record=False):
        self.binary = binary or find_binary()
        self.width = width
        self.height = height
        self.term = term
        self.env = dict(env or {})
        self.lang = lang
        self.capture_stderr = capture_stderr
        self.record = record    # record the program's output from its first byte
        self.dir = tempfile.mkdtemp(prefix="tavomire-e2e-")
        self.cwd = cwd or os.path.join(self.dir, "work")
        os.makedirs(self.cwd, exist_ok=True)
        self.socket = os.path.join(self.dir, "tmux.sock")
        self.target = "run"
        self.started = False

    # -- life cycle ---------------------------------------------------------

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _file(self, name):
        return os.path.join(self.dir, name)

    def _wrapper(self):
        env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.dir, "TERM": self.term}
        if self.lang is not None:
            env["LANG"] = self.lang
        for name in PASSED_THROUGH:
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(self.env)
        assignments = " ".join(shlex.quote("%s=%s" % (k, v)) for k, v in env.items() if v is not None)
        q = shlex.quote
        stderr = "2> %s" % q(self._file("stderr")) if self.capture_stderr else ""
        # The outer shell survives Ctrl+C and signals meant for the program
        # (a trap, which the program does not inherit) so that it can record
        # the status; the inner shell writes the pid and becomes the program.
        return "\n".join([
            "trap 'true' INT TERM HUP QUIT",
            "while [ ! -e %s ]; do sleep 0.01; done" % q(self._file("go")),
            "stty -g > %s 2>/dev/null" % q(self._file("stty.before")),
            "cd %s || exit 99" % q(self.cwd),
            "env -i %s /bin/sh -c 'echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && exec \"$1\"' %s %s %s"
            % (assignments, q(self._file("pid")), q(self.binary), stderr),
            "status=$?",
            "stty -g > %s 2>/dev/null" % q(self._file("stty.after")),
            "echo $status > %s && mv %s %s" % (q(self._file("status.tmp")), q(self._file("status.tmp")),
                                              q(self._file("status"))),
            "exec sleep 100000",
            "",
        ])

    def start(self):
        script = self._file("run.sh")
        with open(script, "w") as f:
            f.write(self._wrapper())
        config = self._file("tmux.conf")
        with open(config, "w") as f:
            f.write("set -g status off\nset -g escape-time 0\nset -g history-limit 0\n")
        environment = {k: v for k, v in os.environ.items() if k not in ("TMUX", "TMUX_PANE")}
        self._tmux("-f", config, "new-session", "-d", "-s", self.target, "-x", str(self.width),
                   "-y", str(self.height), "/bin/sh " + shlex.quote(script), env=environment)
        self.started = True
        if self.record:
            self.record_output()
        open(self._file("go"), "w").close()
        self._wait(lambda: os.path.exists(self._file("pid")) or os.path.exists(self._file("status")),
                   "the program to start")

    def close(self):
        if self.started:
            pane = self._tmux("list-panes", "-F", "#{pane_pid}", check=False).split()
            self._tmux("kill-server", check=False)
            self.started = False
            # The pane's shell outlives the hang-up (its trap) and would
            # become the `sleep` above, left behind when the program was still
            # running: it is ended too.
            for pid in pane:
                self._end_pane_shell(int(pid))
        shutil.rmtree(self.dir, ignore_errors=True)

    def _end_pane_shell(self, pid):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
                command = cmdline.read().split(b"\0")
            if command[:2] in ([b"/bin/sh", self._file("run.sh").encode()], [b"sleep", b"100000"]):
                os.kill(pid, signals.SIGKILL)
        except (FileNotFoundError, ProcessLookupError):
            pass

    def _tmux(self, *args, env=None, check=True):
        result = subprocess.run(["tmux", "-S", self.socket] + list(args), capture_output=True, text=True,
                                env=env, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def _wait(self, predicate, what, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("timed out after %.1f s waiting for %s" % (timeout, what))
            time.sleep(POLL_INTERVAL)

    # -- input --------------------------------------------------------------

    def send_keys(self, *keys):
        """tmux key names: "Enter", "Escape", "Up", "Home", "F5", "M-d", "BSpace", "C-c", or plain text."""
        self._tmux("send-keys", "-t", self.target, *keys)

    def send_text(self, text):
        """Text sent literally, character by character as typed."""
        self._tmux("send-keys", "-t", self.target, "-l", text)

    def send_bytes(self, data):
        """Raw bytes written to the program's terminal, in one piece."""
        self._tmux("send-keys", "-t", self.target, "-H", *("%02x" % b for b in data))

    # -- output -------------------------------------------------------------

    def capture(self):
        text = self._tmux("capture-pane", "-p", "-e", "-N", "-t", self.target)
        width, height = self.size()
        return Screen.from_capture(text, width, height)

    def size(self):
        w, h = self._tmux("display", "-p", "-t", self.target, "#{pane_width} #{pane_height}").split()
        return int(w), int(h)

    def wait_until(self, predicate, what="the screen", timeout=DEFAULT_TIMEOUT, settled=True):
        """Polls the screen until predicate(screen) is true and (settled) the
        screen no longer changes from one look to the next, so that a screen
        the program is still drawing is never taken; returns that screen."""
        last = [None]
        candidate = [None]

        def check():
            screen = self.capture()
            last[0] = screen
            if not predicate(screen):
                candidate[0] = None
                return None
            if not settled or (candidate[0] is not None and candidate[0].same_as(screen)):
                return screen
            candidate[0] = screen
            return None

        try:
            return self._wait(check, what, timeout)
        except AssertionError as e:
            raise AssertionError("%s; the screen was:\n%s" % (e, last[0])) from None

    def wait_for_text(self, text, timeout=DEFAULT_TIMEOUT):
        return self.wait_until(lambda s: s.contains(text), repr(text), timeout)

    def wait_for_text_gone(self, text, timeout=DEFAULT_TIMEOUT):
        return self.wait_until(lambda s: not s.contains(text), "%r to go" % text, timeout)

    def record_output(self):
        """Starts recording what the program writes to its terminal, from now on
        (record=True starts before the program does)."""
        path = self._file("output")
        open(path, "wb").close()
        self._tmux("pipe-pane", "-O", "-t", self.target, "cat >> %s" % shlex.quote(path))

    def recorded_output(self):
        """The bytes written since record_output(); recording goes on."""
        with open(self._file("output"), "rb") as f:
            return f.read()

    def wait_for_output(self, predicate, what="the output", timeout=DEFAULT_TIMEOUT):
        """Polls the recorded output until predicate(bytes) is true; returns it."""
        return self._wait(lambda: (lambda out: out if predicate(out) else None)(self.recorded_output()),
                          what, timeout)

    def cursor(self):
        """visible, column, row (1-based) and whether the alternate screen is on."""
        flag, x, y, alt = self._tmux("display", "-p", "-t", self.target,
                                     "#{cursor_flag} #{cursor_x} #{cursor_y} #{alternate_on}").split()
        return {"visible": flag == "1", "column": int(x) + 1, "row": int(y) + 1, "alternate": alt == "1"}

    def wait_for_cursor(self, predicate, what="the cursor", timeout=DEFAULT_TIMEOUT):
        return self._wait(lambda: (lambda c: c if predicate(c) else None)(self.cursor()), what, timeout)

    def resize(self, width, height):
        self._tmux("resize-window", "-t", self.target, "-x", str(width), "-y", str(height))
        self._wait(lambda: self.size() == (width, height), "the window to be %dx%d" % (width, height))

    # -- the program's own screens -------------------------------------------

    def reach_main_menu(self, timeout=DEFAULT_TIMEOUT):
        """From the start: the title screen, a key, then the main menu waits."""
        self.wait_for_text("Press Any Key", timeout)
        self.send_keys("x")
        return self.wait_for_text(MENU, timeout)

    def reach_size_menu(self, first_key="Enter", timeout=DEFAULT_TIMEOUT):
        """From the main menu: first_key chooses the flow ("Enter" the item
        highlighted, "u" the database flow), then descriptions and prices on;
        the size menu waits."""
        self.send_keys(first_key)
        for menu in ("Print Descriptions on Labels", "Print Prices on Labels"):
            self.wait_for_text(menu, timeout)
            self.send_keys("Enter")
        return self.wait_for_text("Bar Code Size:", timeout)

    def run_option_menus(self, first_key="Enter", size_key="Enter", timeout=DEFAULT_TIMEOUT):
        """From the main menu, the option menus as reach_size_menu, and
        size_key in the size menu ("Enter" size 1, "5" size 5, "p" no bar codes)."""
        self.reach_size_menu(first_key, timeout)
        self.send_keys(size_key)

    def reach_label_entry(self, timeout=DEFAULT_TIMEOUT):
        """From the main menu: Create Labels and the first item of each option
        menu (descriptions, prices, size 1); the entry screen waits."""
        self.run_option_menus("Enter", "Enter", timeout)
        return self.wait_for_text(ENTRY, timeout)

    def reach_entry(self, size_key="Enter", timeout=DEFAULT_TIMEOUT):
        """From the start: the main menu, Create Labels, descriptions and prices
        on, size_key in the size menu; the entry screen waits."""
        self.reach_main_menu(timeout)
        self.run_option_menus("Enter", size_key, timeout)
        return self.wait_for_text(ENTRY, timeout)

    def wait_empty_prompt(self, timeout=DEFAULT_TIMEOUT):
        """The database flow's product code prompt with an empty field, and
        neither the label count nor the record-not-found box."""
        return self.wait_until(lambda s: s.contains(PROMPT) and s.text(7, 33, 16) == " " * 16
                               and not s.contains(COUNT) and not s.contains("RECORD DOES NOT EXIST"),
                               "the empty product code prompt", timeout)

    def reach_database_prompt(self, timeout=DEFAULT_TIMEOUT):
        """From the start: the database flow with descriptions, prices and
        size 1; the empty product code prompt waits."""
        self.reach_main_menu()
        self.run_option_menus("u")
        return self.wait_empty_prompt(timeout)

    def reach_count(self, code, text_line="", size_key="Enter"):
        """From the start: the entry screen (size_key as reach_entry), the
        code typed, then the text line; the label count waits."""
        self.reach_entry(size_key)
        self.send_text(code)
        self.send_keys("Enter")
        self.wait_for_cursor(lambda c: (c["row"], c["column"]) == (10, 26), "the cursor on the text field")
        if text_line:
            self.send_text(text_line)
        self.send_keys("Enter")
        return self.wait_for_text(COUNT)

    def type_count(self, count, end=b"\r"):
        """At the label count: its digits, then the line end (Enter) as a
        person types them, a pause apart. Sent together they would be a
        scanner's burst, which the count refuses."""
        self.send_text(str(count))
        time.sleep(TYPING_PAUSE)
        self.send_bytes(end)

    def start_run(self, code, count, text_line="", size_key="Enter"):
        """From the start: reach_count, then the count; the run begins."""
        self.reach_count(code, text_line, size_key)
        self.type_count(count)

    def back_to_main_menu(self, timeout=DEFAULT_TIMEOUT):
        """Escape on the empty entry screen or product code prompt; the main
        menu waits."""
        self.send_keys("Escape")
        return self.wait_for_text(MENU, timeout)

    def quit(self, timeout=DEFAULT_TIMEOUT):
        """Q at the main menu; returns the exit status."""
        self.send_keys("q")
        return self.wait_exit(timeout)

    # -- the process --------------------------------------------------------

    def pid(self):
        return int(self._wait(lambda: self._read("pid"), "the program's pid"))

    def signal(self, sig=signals.SIGTERM):
        os.kill(self.pid(), sig)

    def _read(self, name):
        try:
            with open(self._file(name)) as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    def exit_status(self):
        """The exit status, or None while the program runs."""
        value = self._read("status")
        return None if value is None else int(value)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        return int(self._wait(lambda: self._read("status"), "the program to end", timeout))

    def running(self):
        return self.exit_status() is None

    def stderr(self):
        """What the program wrote to standard error (capture_stderr only)."""
        with open(self._file("stderr"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def stty_before(self):
        return self._read("stty.before")

    def stty_after(self):
        return self._read("stty.after")

    def not_restored(self):
        """After the program has ended: what it did not give back, as a list
        (line settings, alternate screen, visible cursor); empty when the
        terminal is as it was before the program started."""
        problems = []
        before, after = self.stty_before(), self.stty_after()
        if not before or after != before:
            problems.append("line settings %r, before %r" % (after, before))
        cursor = self.cursor()
        if cursor["alternate"]:
            problems.append("the alternate screen is still on")
        if not cursor["visible"]:
            problems.append("the cursor is hidden")
        return problems

    def cpu_ticks(self):
        """User plus system CPU time of the program so far, in clock ticks."""
        with open("/proc/%d/stat" % self.pid()) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])


def stalled_fifo(path):
    """A FIFO with a reader that never reads and a full buffer, so that a
    printer on it accepts no byte. Returns the reader's descriptor (keep it
    open while the test runs)."""
    os.mkfifo(path)
    reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    writer = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
    try:
        while True:
            os.write(writer, b"\0" * 4096)
    except BlockingIOError:
        pass
    os.close(writer)
    return reader
