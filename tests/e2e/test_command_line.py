#!/usr/bin/env python3
"""tavomire's command line, without a terminal: --help and --version print
and end with status 0 (they never take the screen, so no terminal is needed),
a lost standard output is status 1, and anything else is one line with its
outside text escaped and status 2."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import find_binary  # noqa: E402


def tavomire(*args, stdout=subprocess.PIPE):
    # No terminal: stdin from /dev/null and a new session, so /dev/tty cannot be opened.
    return subprocess.run([find_binary(), *args], stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                          start_new_session=True, timeout=30)


class CommandLine(unittest.TestCase):
    def test_help_and_version_print_and_end(self):
        version = tavomire("--version")
        self.assertEqual((version.returncode, version.stdout, version.stderr), (0, b"tavomire 1.0\n", b""))
        help = tavomire("--help")
        self.assertEqual((help.returncode, help.stderr), (0, b""))
        for word in (b"usage: tavomire [--help | --version]", b"TAVOMIRE_PRINTER", b"TAVOMIRE_PRINTER_TIMEOUT",
                     b"TAVOMIRE_DISPLAY", b"TAVOMIRE_MEMORY_TOP", b"man tavomire"):
            self.assertIn(word, help.stdout)

    def test_a_lost_standard_output_is_a_failure(self):
        for option in ("--help", "--version"):
            with self.subTest(option=option), open("/dev/full", "w") as full:
                result = tavomire(option, stdout=full)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, b"tavomire: cannot write to standard output: No space left on device\n"))

    def test_anything_else_is_one_escaped_line_and_status_2(self):
        for args, shown in ((("-h",), b'"-h"'), (("--help", "x"), b'"x"'), (("--versions",), b'"--versions"'),
                            (("\x1b]0;owned\x07",), b'"\\x1b]0;owned\\x07"'), (("",), b'""')):
            with self.subTest(args=args):
                result = tavomire(*args)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertEqual(result.stderr, b"tavomire: the program takes no command line but --help or "
                                                b"--version, not " + shown + b"\n")


if __name__ == "__main__":
    unittest.main()
