#!/usr/bin/env python3
"""tavomire-print --database on the build's sample sets (examples/qarno, and
qarno-alternate, whose routine reads another slot coding): the bytes of a
delivery equal the full-screen database flow's for the same products and
options (driven in tmux) and those of the independent builder, for
descriptions only, prices only, both and neither; --dry-run lists the records
found; a whole delivery as one run and --start-at over the whole list;
a delivery of 1,000 lines; the README's worked example. Refused with nothing
printed: a product list given as a list of labels or as a delivery (its
header, or a price), a missing set (the files named), codes that name no
product (their lines named, at most 20), a product file cut short, a routine
that loops (status 1, its cause)."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from companion_files import assemble, make_companion_set, memory_image, write_file
from printer_bytes import label_run, read_printed, text_only_run
from test_print_tool import PRINT, run_print
from test_printer_sessions import Listener
from tmux_harness import COUNT, TmuxSession, build_dir

SAMPLES = os.path.join(build_dir(), "examples")

# The sample products used here: description (25 wide, as stored) and price.
PRODUCTS = {
    "123": ("BRASS HINGE 3 INCH", "$1.95"),
    "WIDGET-7": ("WIDGET", "$19.95"),
    "C7": ("CAF\xc9 FILTERS 100", ".05"),
    "TAPE/25": ("MASKING TAPE 25 MM", "$2.60"),
    "X9-LAMP": ("DESK LAMP", "$29.99"),
}

# The text modes: tavomire-print's options, the keys of the flow's
# description and price menus (Enter: print them, d: don't).
MODES = {
    "description and price": (["--description", "--price"], "Enter", "Enter"),
    "description only": (["--description"], "Enter", "d"),
    "price only": (["--price"], "d", "Enter"),
    "neither": ([], "d", "d"),
}


def text_line(code, mode):
    description, price = PRODUCTS[code]
    description = description.ljust(25)
    return {"description and price": description + "   " + price, "description only": description,
            "price only": price, "neither": ""}[mode]


class PrintDatabase(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tavomire-print-db-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def sample(self, name="qarno"):
        """A copy of a sample set, so that no test can change the build's."""
        directory = self.path(name)
        if not os.path.isdir(directory):
            shutil.copytree(os.path.join(SAMPLES, name), directory)
        return directory

    def write_list(self, text, name="delivery.csv"):
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.path(name)

    def flow_prints(self, directory, mode, size_key, runs):
        """The full-screen program's database flow in tmux: the menus for
        mode and size_key, then each (code, count) scanned and counted; the
        bytes it printed."""
        capture = self.path("flow.prn")
        if os.path.exists(capture):
            os.remove(capture)
        _, description_key, price_key = MODES[mode]
        with TmuxSession(cwd=directory, env={"TAVOMIRE_PRINTER": capture}) as t:
            t.reach_main_menu()
            t.send_keys("u")
            t.wait_for_text("Print Descriptions on Labels")
            t.send_keys(description_key)
            t.wait_for_text("Print Prices on Labels")
            t.send_keys(price_key)
            t.wait_for_text("Bar Code Size:")
            t.send_keys(size_key)
            for code, count in runs:
                t.wait_empty_prompt()
                t.send_bytes(code.lower().encode() + b"\r")
                t.wait_for_text(COUNT)
                t.type_count(count)
            t.wait_empty_prompt()
            t.back_to_main_menu()
            self.assertEqual(t.quit(), 0)
        return read_printed(capture)

    def test_the_full_screen_flow_prints_the_same_bytes(self):
        runs = (("WIDGET-7", 2), ("c7", 1))
        for name, mode, size_key, options in (("qarno", "description and price", "Enter", []),
                                              ("qarno", "description only", "3", ["-s", "3"]),
                                              ("qarno", "price only", "5", ["--size=5"]),
                                              ("qarno-alternate", "neither", "p", ["--no-bar-codes"])):
            with self.subTest(set=name, mode=mode):
                directory = self.sample(name)
                flow = self.flow_prints(directory, mode, size_key, runs)
                delivery = self.write_list("".join("%s,%d\n" % run for run in runs))
                out = self.path("tool.prn")
                if os.path.exists(out):
                    os.remove(out)
                result = run_print("--database", directory, "--from", delivery, "-o", out, *options,
                                   *MODES[mode][0])
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(read_printed(out), flow)
                self.assertGreater(len(flow), 0)

    def test_each_text_mode_prints_the_records_own_text_line(self):
        runs = (("123", 3, 1), ("WIDGET-7", 1, 4), ("X9-LAMP", 2, 2), ("TAPE/25", 1, 1))
        for name in ("qarno", "qarno-alternate"):
            delivery = self.write_list("code,count,size\n" + "".join("%s,%d,%d\n" % run for run in runs))
            for mode, (options, _, _) in MODES.items():
                with self.subTest(set=name, mode=mode):
                    out = self.path("%s-%s.prn" % (name, mode))
                    result = run_print("--database", "--from", delivery, "-o", out, *options,
                                       cwd=self.sample(name))
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assertEqual(read_printed(out), b"".join(
                        label_run(code, text_line(code, mode), count, size) for code, count, size in runs))
        # One code from the command line, the set named with --database=DIR.
        result = run_print("--database=" + self.sample(), "-c", "2", "--price", "--no-bar-codes", "-o",
                           self.path("one.prn"), "c7")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(read_printed(self.path("one.prn")), text_only_run("C7", ".05", 2))

    def test_a_dry_run_lists_the_records_found_and_prints_nothing(self):
        delivery = self.write_list("WIDGET-7,12\nc7,,2\n")
        result = run_print("--dry-run", "--database", self.sample(), "--from", delivery, "--description",
                           "--price", cwd=self.work)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout.decode("utf-8").splitlines(), [
            'labels 1 to 12: code "WIDGET-7", record 3: description "WIDGET                   ", price "$19.95", '
            'text "WIDGET                      $19.95", bar code size 1 (line 1)',
            'label 13: code "C7", record 7: description "CAF\xc9 FILTERS 100         ", price ".05", '
            'text "CAF\xc9 FILTERS 100            .05", bar code size 2 (line 2)',
            "tavomire-print: dry run: 13 labels for LPT1.PRN; nothing printed"])
        self.assertFalse(os.path.exists(self.path("LPT1.PRN")))

    def test_a_delivery_is_one_run_and_start_at_counts_over_the_whole_list(self):
        printer = Listener()
        self.addCleanup(printer.close)
        delivery = self.write_list("123,2\nWIDGET-7,3\n")
        result = run_print("--database", self.sample(), "--from", delivery, "--price", "--start-at", "4",
                           "--printer", "socket://127.0.0.1:%d" % printer.port)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        whole = label_run("WIDGET-7", "$19.95", 3)
        label = len(whole[:-2]) // 3
        # Labels 4 and 5 of 5, on one connection or one a label.
        self.assertEqual(printer.wait_runs([whole[label:]]), [whole[label:]])

    def test_a_delivery_of_1000_lines(self):
        directory = self.path("shop")
        make_companion_set(directory, "".join("P%d,PART %d,%d\n" % (n, n, 100 + n) for n in range(1, 1201)))
        codes = ["P%d" % n for n in range(1200, 200, -1)]
        delivery = self.write_list("".join("%s,1\n" % code for code in codes))
        out = self.path("delivery.prn")
        result = run_print("--database", directory, "--from", delivery, "--description", "--price", "-o", out)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(read_printed(out), b"".join(
            label_run(code, ("PART " + code[1:]).ljust(25) + "   $%d.%02d" % divmod(100 + int(code[1:]), 100))
            for code in codes))

    def test_a_missing_set_is_refused_with_the_files_looked_for(self):
        empty = self.path("empty")
        os.mkdir(empty)
        result = run_print("--database", empty, "WIDGET-7", cwd=self.work)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.decode().splitlines(), [
            'tavomire-print: no product set in "%s": DATABASE.QAR, PROCODE1.QAR, PROCODE2.QAR, PROCODE3.QAR, '
            "SYS11.MCH and SYS12.MCH are not there (it needs DATABASE.QAR, PROCODE1.QAR, PROCODE2.QAR, "
            "PROCODE3.QAR, SYS11.MCH and SYS12.MCH)" % empty, "tavomire-print: nothing printed"])
        # The third index file is needed only with a memory top of 550000 or more.
        directory = self.sample()
        os.remove(os.path.join(directory, "PROCODE3.QAR"))
        result = run_print("--database", directory, "-o", self.path("two.prn"), "WIDGET-7")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b": PROCODE3.QAR is not there", result.stderr)
        result = run_print("--database", directory, "-o", self.path("two.prn"), "WIDGET-7",
                           env={"TAVOMIRE_MEMORY_TOP": "524287"})
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(read_printed(self.path("two.prn")), label_run("WIDGET-7"))
        result = run_print("--database", self.path("no-such-dir"), "WIDGET-7", cwd=self.work)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"cannot open: No such file or directory", result.stderr)
        self.assertFalse(os.path.exists(self.path("LPT1.PRN")))

    def test_codes_that_name_no_product_are_refused_with_their_lines(self):
        lines = ["code,count", "WIDGET-7,1", "NOSUCH,2"] + ["X%d,1" % n for n in range(22)] + ["123,1"]
        delivery = self.write_list("\n".join(lines) + "\n")
        printer = Listener()
        self.addCleanup(printer.close)
        result = run_print("--database", self.sample(), "--from", delivery,
                           "--printer", "socket://127.0.0.1:%d" % printer.port)
        self.assertEqual(result.returncode, 2)
        said = result.stderr.decode().splitlines()
        shown = 'tavomire-print: "%s": ' % delivery
        self.assertEqual(said[0], shown + 'line 3: no product "NOSUCH" in the index (tavomire says RECORD DOES NOT '
                                          'EXIST)')
        self.assertEqual(said[19], shown + 'line 22: no product "X18" in the index (tavomire says RECORD DOES NOT '
                                           'EXIST)')
        self.assertEqual(said[20:], [shown + "and 3 more lines name no product to print",
                                     "tavomire-print: nothing printed"])
        self.assertEqual(printer.connections_made(), 0)

    def test_a_product_file_cut_short_is_refused(self):
        directory = self.sample()
        with open(os.path.join(directory, "DATABASE.QAR"), "r+b") as f:
            f.truncate(71 * 2 + 40)                                    # inside record 3, WIDGET-7
        result = run_print("--database", directory, "-o", self.path("cut.prn"), "--from", "-",
                           stdin=b"123,1\nWIDGET-7,1\nC7,1\n")
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertEqual(result.stderr.decode().splitlines(), [
            "tavomire-print: standard input: line 2: the product \"WIDGET-7\" is record 3, but DATABASE.QAR ends "
            "inside it, after 40 of its 71 bytes (the product file is cut short)",
            "tavomire-print: standard input: line 3: the product \"C7\" is record 7, but DATABASE.QAR ends before "
            "it (is the product file cut short?)",
            "tavomire-print: nothing printed"])
        self.assertFalse(os.path.exists(self.path("cut.prn")))

    def test_a_routine_that_loops_ends_with_its_cause_and_nothing_printed(self):
        directory = self.sample()
        loop = "org 0FE00h\nspin: jmp spin\n"
        write_file(directory, "SYS12.MCH", memory_image(assemble(loop)))
        started = time.monotonic()
        result = run_print("--database", directory, "-o", self.path("loop.prn"), "--from", "-",
                           stdin=b"123,1\nWIDGET-7,1\n")
        self.assertLess(time.monotonic() - started, 30)
        self.assertEqual(result.returncode, 1)
        said = result.stderr.decode().splitlines()
        self.assertEqual(len(said), 2, said)
        self.assertRegex(said[0], r'^tavomire-print: the search routine of the product set in ".*" failed: line 1: '
                                  r'the code "123": companion routine stopped: no far return within ')
        self.assertEqual(said[1], "tavomire-print: nothing printed")
        self.assertFalse(os.path.exists(self.path("loop.prn")))

    def test_a_product_list_is_refused_as_a_list_of_labels_in_both_forms(self):
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples",
                               "products.csv"), encoding="utf-8") as f:
            products = f.read()
        headerless = products.split("\n", 1)[1]
        for name, text, options, line, sign in (
                ("header", products, [], 1, "the header code,description,price"),
                ("a price", headerless, [], 3, 'the price "1995" in the third field'),
                ("header", products, ["--database", "."], 1, "the header code,description,price"),
                ("a price", headerless, ["--database", "."], 1,
                 'the description "BRASS HINGE 3 INCH" and the price "195" in the second and third fields')):
            with self.subTest(form=name, options=options):
                result = run_print(*options, "--from", "-", stdin=text.encode(), cwd=self.sample())
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode().splitlines(), [
                    "tavomire-print: standard input: line %d: this is a product list (%s): tavomire-mkdb reads "
                    "product lists and writes product files, and tavomire-print --database prints labels from "
                    "product files; nothing after this line was read" % (line, sign),
                    "tavomire-print: nothing printed"])
                self.assertFalse(os.path.exists(os.path.join(self.sample(), "LPT1.PRN")))

    def test_bad_command_lines_are_refused(self):
        for args, message in ((("--database",), "expected [DIR] CODE or --from LIST.csv after --database"),
                              (("--database", "a", "b", "c"), 'expected [DIR] CODE with --database, not also "c"'),
                              (("--database=x", "a", "b"), 'expected [DIR] CODE with --database, not also "b"'),
                              (("--database", "--from", "l.csv", "a", "b"),
                               'with --database and --from, expected at most DIR, not also "b"'),
                              (("--price", "123"), "--description and --price take their text from --database")):
            with self.subTest(args=args):
                result = run_print(*args, cwd=self.work)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message.encode(), result.stderr)

    def test_the_readmes_worked_example_prints_what_the_readme_shows(self):
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md"),
                  encoding="utf-8") as f:
            text = f.read()
        section = text[text.index("A worked example on the sample set"):]
        blocks = re.findall(r"```(?:sh)?\n(.*?)```", section, re.S)
        cd, make_list, command = blocks[0].strip().splitlines()
        self.assertEqual(cd, "cd build/examples/qarno")
        directory = self.sample()
        subprocess.run(["sh", "-c", make_list], cwd=directory, check=True)
        self.assertTrue(command.startswith("../../tools/print/tavomire-print "), command)
        result = run_print(*command.split()[1:], cwd=directory)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout.decode("utf-8"), blocks[1])

    def test_help_names_the_database_options(self):
        shown = run_print("--help").stdout
        for word in (b"--database [DIR] --from LIST.csv", b"--description", b"--price"):
            self.assertIn(word, shown)


if __name__ == "__main__":
    assert os.path.exists(PRINT), PRINT
    unittest.main()
