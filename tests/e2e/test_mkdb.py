#!/usr/bin/env python3
"""tavomire-mkdb from its command line: it never destroys data (a standing set
is refused without --force; a disk that fills up half-way, a real small
tmpfs, leaves the old set or none), a reader never sees a mixed set (a run
killed by strace at each of its system calls leaves the old set or the new
one whole, and the next run removes what it left and says so, leaving only
the whole set, and leaves alone, in words, the hidden names it did not make:
links, and another user's files; of two runs at once into one directory, one
is refused), its messages show outside text escaped,
a list of 100,000 bad lines costs a bounded number of messages, a lost
standard output is a failure, and its options are read as getopt_long reads
them."""
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("TAVOMIRE_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
MKDB = os.path.abspath(os.path.join(BUILD, "tools", "mkdb", "tavomire-mkdb"))
NOBODY = 65534
SET = ("DATABASE.QAR", "PROCODE1.QAR", "PROCODE2.QAR", "PROCODE3.QAR", "SYS11.MCH", "SYS12.MCH")


def mkdb(*args, stdin=None, cwd=None):
    return subprocess.run([MKDB, *args], input=stdin, capture_output=True, cwd=cwd, timeout=120)


def digests(directory):
    """Every file of the directory with the digest of its bytes, as a reader
    sees them (links followed; the set's folder is not a file)."""
    if not os.path.isdir(directory):
        return None
    result = {}
    for name in os.listdir(directory):
        if os.path.isdir(os.path.join(directory, name)):
            continue
        with open(os.path.join(directory, name), "rb") as f:
            result[name] = hashlib.sha256(f.read()).hexdigest()
    return result


def hidden_leftovers(directory):
    """Hidden entries besides the standing-set link and the folder it names."""
    link = os.path.join(directory, ".tavomire-set")
    standing = os.readlink(link) if os.path.islink(link) else None
    return sorted(name for name in os.listdir(directory)
                  if name.startswith(".") and name not in (".tavomire-set", standing))


def product_list(path, count, description):
    with open(path, "w") as f:
        f.write("code,description,price\n")
        f.writelines("C%d,%s %d,%d\n" % (n, description, n, n) for n in range(1, count + 1))


class Mkdb(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tavomire-mkdb-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.csv = self.path("products.csv")
        with open(self.csv, "w") as f:
            f.write("code,description,price\nW1,WIDGET,1995\n")

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def test_a_standing_set_is_refused_and_force_replaces_it(self):
        shop = self.path("shop")
        self.assertEqual(mkdb(self.csv, shop).returncode, 0)
        os.remove(os.path.join(shop, "PROCODE3.QAR"))   # a partial set is refused all the same
        before = digests(shop)
        refused = mkdb(self.csv, shop)
        self.assertEqual(refused.returncode, 1)
        self.assertIn(b"already holds DATABASE.QAR, PROCODE1.QAR, PROCODE2.QAR, SYS11.MCH, SYS12.MCH",
                      refused.stderr)
        self.assertIn(b"--force", refused.stderr)
        self.assertEqual(digests(shop), before)
        with open(self.csv, "a") as f:
            f.write("W2,OTHER,5\n")
        replaced = mkdb("--force", self.csv, shop)
        self.assertEqual((replaced.returncode, replaced.stdout),
                         (0, ("tavomire-mkdb: 2 products written to %s\n" % shop).encode()))
        self.assertEqual(sorted(digests(shop)), sorted(SET))
        self.assertEqual(os.path.getsize(os.path.join(shop, "DATABASE.QAR")), 2 * 71)

    def test_a_full_disk_half_way_leaves_the_old_set_or_none(self):
        if os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("needs root to mount a small tmpfs")
        # The old set takes 208 KiB of tmpfs; the new one fails at PROCODE2.QAR
        # in 300 KiB (over the old set) and in 100 KiB (with none).
        reference = self.path("reference")
        self.assertEqual(mkdb(self.csv, reference).returncode, 0)
        old = digests(reference)
        for size, force in (("300k", True), ("100k", False)):
            with self.subTest(size=size, over_an_old_set=force):
                disk = self.path("disk-" + size)
                os.mkdir(disk)
                script = "\n".join([
                    'mount -t tmpfs -o size=%s tmpfs "$1" || exit 99' % size,
                    'if [ "$2" = force ]; then cp -r "$3" "$1/shop"; fi',
                    '"$4" --force "$5" "$1/shop"; echo "status $?"',
                    'cd "$1" && find . -mindepth 1 | sort && sha256sum shop/* 2>/dev/null; true',
                ])
                result = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh",
                                         disk, "force" if force else "fresh", reference, MKDB, self.csv],
                                        capture_output=True, text=True, timeout=120)
                if "status" not in result.stdout:
                    self.skipTest("cannot mount a tmpfs here: " + result.stderr.strip())
                self.assertIn("status 1", result.stdout)
                self.assertIn("cannot write PROCODE2.QAR into", result.stderr)
                self.assertIn("No space left on device; nothing written", result.stderr)
                listed = [line for line in result.stdout.splitlines() if line.startswith("./")]
                sums = {line.split()[1][len("shop/"):]: line.split()[0]
                        for line in result.stdout.splitlines() if "shop/" in line and not line.startswith("./")}
                if force:
                    # The six names, the standing-set link and its one folder with the old six files.
                    folders = sorted({line.split("/")[2] for line in listed if line.startswith("./shop/.tavomire-set-")})
                    self.assertEqual(len(folders), 1, listed)
                    self.assertEqual(listed, sorted(["./shop", "./shop/.tavomire-set", "./shop/" + folders[0]] +
                                                    ["./shop/" + name for name in SET] +
                                                    ["./shop/%s/%s" % (folders[0], name) for name in SET]))
                    self.assertEqual(sums, old)
                else:
                    self.assertEqual(listed, [])

    def plant_lookalikes(self, shop):
        """Hidden names a killed run could have left, planted by someone else:
        links where a run leaves a folder or a file, to a folder and a file
        outside that must stay as they are, and as root a folder and a file
        of user nobody. Their names, with what the next run says of them."""
        outside = self.path("outside")
        if not os.path.isdir(outside):
            os.makedirs(os.path.join(outside, "folder"))
            for name in ("file", os.path.join("folder", "DATABASE.QAR")):
                with open(os.path.join(outside, name), "w") as f:
                    f.write("theirs")
            self.outside_before = self.outside()
        link = "it is a link, where tavomire-mkdb leaves a %s"
        planted = {".tavomire-set-LinkLinkLi": link % "folder", ".DATABASE.QAR.LinkLinkLi": link % "file"}
        os.symlink(os.path.join(outside, "folder"), os.path.join(shop, ".tavomire-set-LinkLinkLi"))
        os.symlink(os.path.join(outside, "file"), os.path.join(shop, ".DATABASE.QAR.LinkLinkLi"))
        if os.geteuid() == 0:
            folder = os.path.join(shop, ".tavomire-set-NobodyNobo")
            os.mkdir(folder)
            for path in (os.path.join(folder, "SYS11.MCH"), os.path.join(shop, ".SYS12.MCH.old.NobodyNobo")):
                with open(path, "w") as f:
                    f.write("theirs")
                os.chown(path, NOBODY, NOBODY)
            os.chown(folder, NOBODY, NOBODY)
            theirs = "it belongs to user %d, not to this one" % NOBODY
            planted.update({".tavomire-set-NobodyNobo": theirs, ".SYS12.MCH.old.NobodyNobo": theirs})
        return planted

    def outside(self):
        """The file and the folder's files outside the directory that planted links lead to."""
        with open(self.path("outside", "file"), "rb") as f:
            return f.read(), digests(self.path("outside", "folder"))

    def test_a_run_killed_at_any_system_call_leaves_a_whole_set_and_the_next_one_tidies_up(self):
        if not shutil.which("strace"):
            self.skipTest("strace kills the runs")
        old_list, new_list, next_list = self.path("old.csv"), self.path("new.csv"), self.path("next.csv")
        product_list(old_list, 300, "OLD")
        product_list(new_list, 300, "NEW")
        product_list(next_list, 300, "NEXT")
        references = {}
        for name, listed in (("old", old_list), ("new", new_list), ("next", next_list)):
            self.assertEqual(mkdb(listed, self.path("reference-" + name)).returncode, 0)
            references[name] = digests(self.path("reference-" + name))
        shop = self.path("shop")
        calls = ("mkdir", "mkdirat", "write", "fsync", "symlinkat", "renameat", "linkat", "unlinkat")
        # The leak check of a sanitizer build cannot work under a tracer.
        traced = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        killed = 0
        for call in calls:
            n = 1
            while True:
                shutil.rmtree(shop, ignore_errors=True)
                self.assertEqual(mkdb(old_list, shop).returncode, 0)
                run = subprocess.run(["strace", "-f", "-o", "/dev/null", "-e", "inject=%s:signal=KILL:when=%d" % (call, n),
                                      MKDB, "--force", new_list, shop], capture_output=True, timeout=120, env=traced)
                if run.returncode not in (-9, 128 + 9):
                    self.assertEqual(run.returncode, 0, run.stderr)
                    break                   # the run makes fewer calls than n
                killed += 1
                with self.subTest(call=call, n=n):
                    self.assertIn(digests(shop), (references["old"], references["new"]), "a mixed set")
                    left = hidden_leftovers(shop)
                    os.makedirs(shop, exist_ok=True)
                    planted = self.plant_lookalikes(shop)
                    following = mkdb("--force", next_list, shop)
                    self.assertEqual(following.returncode, 0, following.stderr)
                    seen = {name: digest for name, digest in digests(shop).items() if name not in planted}
                    self.assertEqual(seen, references["next"])
                    self.assertEqual(sorted(os.listdir(os.path.join(shop, ".tavomire-set"))), sorted(SET))
                    self.assertEqual(hidden_leftovers(shop), sorted(planted))
                    self.assertEqual(self.outside(), self.outside_before)
                    said = following.stderr.decode().splitlines()
                    self.assertEqual(any("recovered from an earlier run that did not finish" in line for line in said),
                                     bool(left), (left, following.stderr))
                    for name, why in planted.items():
                        self.assertIn("tavomire-mkdb: warning: left %s in \"%s\" alone: %s" % (name, shop, why), said)
                n += 1
        self.assertGreater(killed, 20)

    def test_of_two_runs_at_once_into_one_directory_one_is_refused(self):
        lists = {}
        for name in ("a", "b"):
            lists[name] = self.path(name + ".csv")
            product_list(lists[name], 11999, name.upper())
            self.assertEqual(mkdb(lists[name], self.path("reference-" + name)).returncode, 0)
        references = [digests(self.path("reference-a")), digests(self.path("reference-b"))]
        shop = self.path("shop")
        refused = 0
        for _ in range(8):
            runs = [subprocess.Popen([MKDB, "--force", lists[name], shop], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE) for name in ("a", "b")]
            for run in runs:
                out, err = run.communicate(timeout=120)
                if run.returncode != 0:
                    refused += 1
                    self.assertEqual(run.returncode, 1, err)
                    self.assertIn(b"another tavomire-mkdb is writing into", err)
                    self.assertIn(b"nothing written", err)
            self.assertIn(digests(shop), references)
            self.assertEqual(hidden_leftovers(shop), [])

    def test_outside_text_in_messages_is_escaped(self):
        result = mkdb("-", self.path("shop"), stdin=b"W\x1b]0;owned\x07\x1b[2J,X,1\nW2,\"\x1b[31m\",1\n")
        self.assertEqual(result.returncode, 2)
        self.assertNotIn(b"\x1b", result.stderr)
        self.assertNotIn(b"\x07", result.stderr)
        self.assertIn(b'line 1: product code "W\\x1b]0;owned\\x07\\x1b[2J" holds the byte 27', result.stderr)
        self.assertIn(b"line 2: the description holds U+001B, a control character", result.stderr)
        self.assertFalse(os.path.exists(self.path("shop")))
        hostile_name = self.path("list\x1b[2J.csv")
        result = mkdb(hostile_name, self.path("shop"))
        self.assertEqual(result.stderr, b'tavomire-mkdb: cannot read "' + self.path("list").encode() +
                         b'\\x1b[2J.csv": No such file or directory\n')

    def test_a_list_of_100000_duplicated_lines_gets_a_bounded_answer(self):
        lines = b"W1,WIDGET,1995\n" * 100000
        result = mkdb("-", self.path("shop"), stdin=lines)
        self.assertEqual(result.returncode, 2)
        messages = result.stderr.decode().splitlines()
        self.assertEqual(len(messages), 22, messages)   # 20 problems, the lines left, nothing written
        self.assertEqual(messages[-2], "tavomire-mkdb: standard input: stopped after 20 problems; "
                                       "99979 more lines were not checked")
        self.assertEqual(messages[-1], "tavomire-mkdb: nothing written")

    def test_a_lost_standard_output_is_a_failure(self):
        for args in ((self.csv, self.path("shop")), ("--help",)):
            with self.subTest(args=args), open("/dev/full", "w") as full:
                result = subprocess.run([MKDB, *args], stdout=full, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"cannot write to standard output: No space left on device", result.stderr)

    def test_options_as_getopt_long_reads_them(self):
        plain = mkdb(self.csv, self.path("plain"))
        self.assertEqual(plain.returncode, 0, plain.stderr)
        with open(self.path("-odd.csv"), "w") as f:
            f.write("W1,WIDGET,1995\n")
        for args, shop in ((("--slot-coding=alternate", self.csv, "a1"), "a1"),
                           (("--slot-coding", "alternate", self.csv, "a2"), "a2"),
                           ((self.csv, "a3", "--slot-coding", "alternate"), "a3"),
                           (("--slot-coding=alternate", "--", "-odd.csv", "a4"), "a4")):
            with self.subTest(args=args):
                result = mkdb(*args, cwd=self.work)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(self.path(shop, "PROCODE1.QAR"), "rb") as f:
                    slot = f.read()[7 + 16:7 + 32]
                self.assertEqual(bytes(b ^ 0xA5 for b in slot), b"\0" * 14 + b"W1")
        for args, message in ((("--slot-coding",), b'the option "--slot-coding" needs a value'),
                              (("--slot-coding=odd", self.csv, "x"), b'--slot-coding takes plain or alternate, not "odd"'),
                              (("--frobnicate", self.csv, "x"), b'unknown option "--frobnicate"'),
                              ((self.csv,), b"expected PRODUCTS.csv and DIR")):
            with self.subTest(args=args):
                result = mkdb(*args, cwd=self.work)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stderr.count(b"\n"), 1)


if __name__ == "__main__":
    unittest.main()
