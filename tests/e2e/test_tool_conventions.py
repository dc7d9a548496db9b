#!/usr/bin/env python3
"""The conventions every tool shares, tool by tool: --version and --help print
on standard output and end with 0, a lost standard output is 1, a bad command
line is one line on standard error and 2, and so is bad input (a list or a
stream that cannot be used, a file that is not there); a CSV list saved with
semicolons or tabs is refused with the separator found and the one expected."""
import os
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("TAVOMIRE_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
TOOLS = {name: os.path.abspath(os.path.join(BUILD, "tools", folder, name))
         for name, folder in (("tavomire-mkdb", "mkdb"), ("tavomire-print", "print"),
                              ("tavomire-preview", "preview"))}


def run(tool, *args, stdin=b"", stdout=subprocess.PIPE, cwd=None):
    return subprocess.run([TOOLS[tool], *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE, cwd=cwd,
                          timeout=60)


class ToolConventions(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tavomire-tools-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def test_version_and_help(self):
        for tool in TOOLS:
            with self.subTest(tool=tool):
                version = run(tool, "--version")
                self.assertEqual((version.returncode, version.stdout, version.stderr),
                                 (0, tool.encode() + b" 1.0\n", b""))
                help = run(tool, "--help")
                self.assertEqual((help.returncode, help.stderr), (0, b""))
                self.assertIn(b"sage: " + tool.encode(), help.stdout)
                self.assertIn(b"--version", help.stdout)
                self.assertIn(b"Exit status", help.stdout)

    def test_a_lost_standard_output_is_1(self):
        for tool in TOOLS:
            for option in ("--version", "--help"):
                with self.subTest(tool=tool, option=option), open("/dev/full", "w") as full:
                    lost = run(tool, option, stdout=full)
                    self.assertEqual((lost.returncode, lost.stderr),
                                     (1, tool.encode() + b": cannot write to standard output: No space left on "
                                                         b"device\n"))

    def test_a_bad_command_line_is_one_line_and_2(self):
        for tool in TOOLS:
            with self.subTest(tool=tool):
                bad = run(tool, "--frobnicate", "x", "y")
                self.assertEqual((bad.returncode, bad.stdout), (2, b""))
                self.assertTrue(bad.stderr.startswith(tool.encode() + b": unknown option "), bad.stderr)
                self.assertTrue(bad.stderr.endswith(b" (" + tool.encode() + b" --help shows the usage)\n"),
                                bad.stderr)
                self.assertEqual(bad.stderr.count(b"\n"), 1)

    def test_bad_input_is_2(self):
        shop = os.path.join(self.work, "shop")
        for tool, args, stdin, message in (
                ("tavomire-mkdb", ("-", shop), b"W1,WIDGET,19.95\n", b"line 1: "),
                ("tavomire-mkdb", ("absent.csv", shop), b"", b"No such file or directory"),
                ("tavomire-print", ("--dry-run", "--from", "-"), b"abc,TEXT,many\n", b"line 1: "),
                ("tavomire-print", ("--dry-run", "--from", "absent.csv"), b"", b"No such file or directory"),
                ("tavomire-preview", ("-", "out.png"), b"AB\x1b@", b"offset 2: unknown printer command"),
                ("tavomire-preview", ("absent.prn", "out.png"), b"", b"No such file or directory")):
            with self.subTest(tool=tool, args=args):
                result = run(tool, *args, stdin=stdin, cwd=self.work)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
        self.assertFalse(os.path.exists(shop))
        self.assertFalse(os.path.exists(os.path.join(self.work, "out.png")))

    def test_a_list_saved_with_another_separator_names_it(self):
        for tool, args in (("tavomire-mkdb", ("-", os.path.join(self.work, "shop"))),
                           ("tavomire-print", ("--dry-run", "--from", "-"))):
            for found, name in ((b";", b"semicolons (;)"), (b"\t", b"tabs")):
                for first in (b"code%sdescription%sprice\n", b"W1%sWIDGET%s1995\n", b'"W1"%s"WIDGET"%s1995\n'):
                    listed = first.replace(b"%s", found) + b"W2%sOTHER%s5\n".replace(b"%s", found)
                    with self.subTest(tool=tool, list=listed):
                        result = run(tool, *args, stdin=listed)
                        self.assertEqual(result.returncode, 2, result.stderr)
                        self.assertEqual(result.stderr.splitlines()[0],
                                         tool.encode() + b": standard input: line 1: the fields are separated by " +
                                         name + b"; the fields of a list are separated by commas (,)")
                        self.assertEqual(len(result.stderr.splitlines()), 2, result.stderr)
        # A comma list may hold semicolons in its fields.
        shop = os.path.join(self.work, "commas")
        kept = run("tavomire-mkdb", "-", shop, stdin=b"W1,A;B;C,1995\n")
        self.assertEqual(kept.returncode, 0, kept.stderr)


if __name__ == "__main__":
    unittest.main()
