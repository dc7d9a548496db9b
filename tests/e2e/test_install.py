"""The install rule: `cmake --install BUILD --prefix DIR` puts the four
programs, stripped, in DIR/bin, their manual pages in DIR/share/man/man1
and the README and the sample product list in DIR/share/doc/tavomire; the
installed tools answer --help, the installed tavomire-mkdb writes a set and
the installed tavomire runs on it and tavomire-print adds a label the preview
reads; the manual pages render without warnings and name every setting the
program reads and every option of tavomire-print."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from tmux_harness import COUNT, PROMPT, TmuxSession, build_dir

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PROGRAMS = ("tavomire", "tavomire-preview", "tavomire-mkdb", "tavomire-print")


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix_dir = tempfile.TemporaryDirectory(prefix="tavomire-install-")
        cls.prefix = os.path.join(cls.prefix_dir.name, "usr local")   # a prefix with a space in it
        result = subprocess.run(["cmake", "--install", build_dir(), "--prefix", cls.prefix],
                                capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + result.stdout + result.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.prefix_dir.cleanup()

    def installed(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_programs_and_manual_pages_are_installed(self):
        for name in PROGRAMS:
            with self.subTest(name=name):
                path = self.installed("bin", name)
                self.assertTrue(os.path.isfile(path) and os.access(path, os.X_OK), path)
                self.assertTrue(os.path.isfile(self.installed("share", "man", "man1", name + ".1")))

    def test_the_programs_are_stripped_and_the_documents_installed(self):
        for name in PROGRAMS:
            with self.subTest(name=name):
                sections = subprocess.run(["readelf", "-S", "--wide", self.installed("bin", name)],
                                          capture_output=True, text=True, check=True, timeout=30).stdout
                self.assertNotIn(".symtab", sections)
                self.assertNotIn(".debug_info", sections)
        for source, name in (("README.md", "README.md"), (os.path.join("examples", "products.csv"), "products.csv")):
            with self.subTest(name=name), open(os.path.join(SOURCE, source), "rb") as want, \
                    open(self.installed("share", "doc", "tavomire", name), "rb") as got:
                self.assertEqual(got.read(), want.read())

    def test_the_installed_tools_answer_help(self):
        for name, words in (("tavomire-preview", ("--check", "--dpi", "Exit status")),
                            ("tavomire-mkdb", ("--slot-coding", "PRODUCTS.csv DIR")),
                            ("tavomire-print", ("--from LIST.csv", "--start-at", "Exit status"))):
            with self.subTest(name=name):
                result = subprocess.run([self.installed("bin", name), "--help"], capture_output=True, text=True,
                                        timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                for word in words:
                    self.assertIn(word, result.stdout)

    def test_the_installed_programs_work_together(self):
        with tempfile.TemporaryDirectory(prefix="tavomire-installed-run-") as work:
            shop = os.path.join(work, "shop")
            subprocess.run([self.installed("bin", "tavomire-mkdb"), "-", shop], input="W1,WIDGET,1995\n",
                           text=True, check=True, capture_output=True, timeout=30)
            capture = os.path.join(work, "labels.prn")
            with TmuxSession(binary=self.installed("bin", "tavomire"), cwd=shop,
                             env={"TAVOMIRE_PRINTER": capture}) as t:
                t.reach_main_menu()
                t.run_option_menus("u")
                t.wait_for_text(PROMPT)
                t.send_bytes(b"W1\r")
                t.wait_for_text(COUNT)
                t.type_count(1)
                t.wait_until(lambda s: not s.contains(COUNT), "the prompt again")
                t.back_to_main_menu()
                self.assertEqual(t.quit(), 0)
            subprocess.run([self.installed("bin", "tavomire-print"), "-o", capture, "w2"], check=True, timeout=30)
            # The installed tool finds the installed search helper.
            subprocess.run([self.installed("bin", "tavomire-print"), "--database", shop, "--price", "-o", capture,
                            "w1"], check=True, timeout=30)
            result = subprocess.run([self.installed("bin", "tavomire-preview"), "--check", capture],
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn('bar code 1 (page 1): "W1"', result.stdout)
            self.assertIn('"W2"', result.stdout)
            self.assertEqual(result.stdout.count('"W1"'), 2, result.stdout)

    @unittest.skipUnless(shutil.which("groff"), "groff is not installed")
    def test_the_manual_pages_render_without_warnings(self):
        for name in PROGRAMS:
            with self.subTest(name=name):
                result = subprocess.run(["groff", "-man", "-ww", "-z", self.installed("share", "man", "man1",
                                                                                      name + ".1")],
                                        capture_output=True, text=True, timeout=30)
                self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_the_manual_pages_name_every_setting_and_option(self):
        with open(os.path.join(SOURCE, "platform", "settings.cpp")) as f:
            read = set(re.findall(r'"(TAVOMIRE_[A-Z_]+)"', f.read()))
        with open(self.installed("share", "man", "man1", "tavomire.1")) as f:
            page = f.read()
        documented = set(re.findall(r"^\.B (TAVOMIRE_[A-Z_]+)$", page, re.M))
        self.assertTrue(read)
        self.assertEqual(documented, read)
        # tavomire-print: every long option of its command line.
        with open(os.path.join(SOURCE, "tools", "print", "print_options.cpp")) as f:
            options = set(re.findall(r'\{"([a-z-]+)", (?:no|required|optional)_argument', f.read()))
        with open(self.installed("share", "man", "man1", "tavomire-print.1")) as f:
            page = f.read().replace("\\-", "-")
        self.assertTrue(options)
        for name in sorted(options):
            self.assertRegex(page, r"\n\.(?:B|BR|BI) .*--%s\b" % re.escape(name), name)


if __name__ == "__main__":
    unittest.main()
