"""The README's install step as a new user meets it: in a fresh clone of this
commit, `make run` (which builds the label program alone and starts it; it
is quit at once), then the README's install commands exactly as written,
into a prefix of its own. All four programs, the search helper and the
manual pages are installed, the installed program finds its helper, and the
README's paths to the tools exist in the build."""
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

from tmux_harness import MENU, TITLE, TmuxSession

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PROGRAMS = ("tavomire", "tavomire-preview", "tavomire-mkdb", "tavomire-print")
BUILD_TIMEOUT = 1500   # a whole build of a fresh clone, next to the other tests
# The jobs ctest gave this test (make test passes its JOBS), so that the tests
# running beside it keep their pace.
JOBS = os.environ.get("JOBS", "2")


def install_commands(readme):
    """The commands of the README's install section (its first sh block),
    without their comments."""
    section = readme[readme.index("\n## Install\n"):]
    block = re.search(r"```sh\n(.*?)```", section, re.S)
    if not block:
        raise AssertionError("README.md has no install commands in the form this test reads")
    return [line.split("#")[0].strip() for line in block.group(1).splitlines() if line.split("#")[0].strip()]


@unittest.skipUnless(os.path.exists(os.path.join(SOURCE, ".git")), "the sources are not a git checkout")
class InstallAfterMakeRun(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="tavomire-first-use-")
        self.addCleanup(work.cleanup)
        self.work = work.name
        self.clone = os.path.join(self.work, "tavomire")
        commit = subprocess.run(["git", "-C", SOURCE, "rev-parse", "HEAD"], capture_output=True, text=True,
                                check=True, timeout=60).stdout.strip()
        subprocess.run(["git", "clone", "--quiet", "--no-checkout", SOURCE, self.clone], check=True, timeout=300)
        subprocess.run(["git", "-C", self.clone, "checkout", "--quiet", commit], check=True, timeout=300)

    def test_the_readme_install_after_make_run_installs_every_program(self):
        script = os.path.join(self.work, "make-run.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nexec make run\n")
        os.chmod(script, 0o755)
        with TmuxSession(binary=script, cwd=self.clone, env={"JOBS": JOBS}) as t:
            t.wait_for_text(TITLE, timeout=BUILD_TIMEOUT)
            t.send_keys("x")
            t.wait_for_text(MENU)
            self.assertEqual(t.quit(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.clone, "build", "tools", "preview", "tavomire-preview")),
                         "make run built more than the label program: this test no longer tries the case")

        with open(os.path.join(self.clone, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        prefix = os.path.join(self.work, "prefix")
        commands = install_commands(readme)
        self.assertTrue(any(c.startswith("cmake --install build") for c in commands), commands)
        environment = dict(os.environ, HOME=self.work, JOBS=JOBS)
        for command in commands:
            command = command.replace("~/.local", shlex.quote(prefix))
            result = subprocess.run(["/bin/sh", "-c", command], cwd=self.clone, env=environment,
                                    capture_output=True, text=True, timeout=BUILD_TIMEOUT)
            self.assertEqual(result.returncode, 0, "%s failed:\n%s%s" % (command, result.stdout[-3000:],
                                                                      result.stderr[-3000:]))

        for name in PROGRAMS:
            with self.subTest(name=name):
                path = os.path.join(prefix, "bin", name)
                self.assertTrue(os.path.isfile(path) and os.access(path, os.X_OK), path)
                self.assertTrue(os.path.isfile(os.path.join(prefix, "share", "man", "man1", name + ".1")))
                answer = subprocess.run([path, "--help"], capture_output=True, text=True, timeout=30)
                self.assertEqual(answer.returncode, 0, answer.stderr)
        helper = os.path.join(prefix, "libexec", "tavomire", "tavomire-search-helper")
        self.assertTrue(os.access(helper, os.X_OK), helper)

        # The README's paths to the tools are where the build put them.
        for path in sorted(set(re.findall(r"\bbuild/tools/[\w/]+/tavomire-[\w-]+", readme))):
            with self.subTest(path=path):
                self.assertTrue(os.access(os.path.join(self.clone, path), os.X_OK), path)


if __name__ == "__main__":
    unittest.main()
