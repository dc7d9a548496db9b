#!/usr/bin/env python3
"""The search helper end to end: routines that wear down or crash the CPU
emulator (assembled by the build from tests/routines/) run in the helper, a
process of the program's own, and every one ends on the program's error
screen with error 5, status 1 and the terminal restored; an honest search
that patches its own code for every slot answers ten lookups in a row, nine
of them deep in the third index file, with the program and its helper
together under 128 MiB; a routine that leaves the CPU
in protected mode answers twice; an address-space limit on the whole program
gives error 7 or a working lookup; a keyboard session never starts the
helper, and a restart leaves no helper behind. The helper runs as a user of
its own, which a process of `nobody` cannot signal; one killed between
lookups is replaced for the next; and a helper that another user could have
put in its place (a copy of the programs in a folder writable by others, a
helper planted beside a build copied into the temporary folder, a link
planted on the way to it) never runs: the first lookup is error 5, and
tavomire-print's one line, naming the path and what is wrong with it."""
import errno
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import TmuxSession, find_binary  # noqa: E402
import faults_support as f  # noqa: E402

HELPER = "tavomire-search-helper"
# An engine frees memory in proportion to the slots the search patched (some
# 25 MiB for a lookup deep in the third index file); kept by the helper (as
# the address sanitizer's default quarantine of 256 MiB would keep it) that
# is over 250 MiB after the lookups of the self-patching search. Without such
# keeping both processes stay under 100 MiB, sanitizer or not.
MEMORY_BOUND_KIB = 128 * 1024
HELPER_USER_ID_BASE = 0x7A000000      # helper/helper_confinement.h
NOBODY = 65534


def build_dir():
    return os.environ.get("TAVOMIRE_BUILD_DIR") or os.path.dirname(find_binary())


def test_routine(name):
    """The memory-image file of a routine of tests/routines, as the build wrote it."""
    with open(os.path.join(build_dir(), "tests", "routines", name + ".MCH"), "rb") as routine:
        return routine.read()


def sanitized_build():
    with open(os.path.join(build_dir(), "CMakeCache.txt")) as cache:
        return "TAVOMIRE_SANITIZE:BOOL=ON" in cache.read()


def children(pid):
    with open("/proc/%d/task/%d/children" % (pid, pid)) as listed:
        return [int(child) for child in listed.read().split()]


def the_helper(pid):
    """The program's one child, which must be the search helper."""
    kids = children(pid)
    if len(kids) != 1 or status_field(kids[0], "Name") != HELPER[:15]:
        raise AssertionError("the program's children: %r" % [(k, status_field(k, "Name")) for k in kids])
    return kids[0]


def wait_for_helper(pid, timeout=10.0):
    """The program's helper, once it has replaced the program's image in its child."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return the_helper(pid)
        except (AssertionError, FileNotFoundError):
            if time.monotonic() > deadline:
                raise
            time.sleep(0.02)


def helper_user_id(pid):
    return HELPER_USER_ID_BASE + (pid & 0x3FFFFF)


def wait_gone(pid, timeout=10.0):
    """Waits until the process has ended (a zombie, or reaped)."""
    deadline = time.monotonic() + timeout
    while status_field(pid, "State") not in (None, "Z (zombie)"):
        if time.monotonic() > deadline:
            raise AssertionError("process %d lives on" % pid)
        time.sleep(0.02)


def status_field(pid, field):
    """A field of /proc/PID/status; None when the process is gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return line.split(":", 1)[1].strip()
    except FileNotFoundError:
        pass
    return None


def kill_as(uid, pid):
    """Sends SIGKILL to pid from a process of that user; the errno, 0 when it was sent."""
    child = os.fork()
    if child == 0:
        try:
            os.setgroups([])
            os.setgid(uid)
            os.setuid(uid)
            os.kill(pid, 9)
            os._exit(0)
        except OSError as error:
            os._exit(error.errno)
    _, status = os.waitpid(child, 0)
    return os.waitstatus_to_exitcode(status)


def limited_program(folder, kib):
    """A script that runs the program under an address-space limit of kib."""
    script = os.path.join(folder, "tavomire-limited")
    with open(script, "w") as out:
        out.write("#!/bin/sh\nulimit -v %d\nexec %s\n" % (kib, find_binary()))
    os.chmod(script, stat.S_IRWXU)
    return script


class SearchHelper(unittest.TestCase):
    def shop(self, routine=None):
        work = tempfile.mkdtemp(prefix="tavomire-helper-")
        self.addCleanup(shutil.rmtree, work, True)
        shop = os.path.join(work, "shop")
        f.make_companion_set(shop)
        if routine:
            f.write_file(shop, "SYS12.MCH", routine)
        return work, shop

    def look_up(self, t, code, description):
        """Looks the code up, checks the product shown, backs out to the prompt."""
        t.send_bytes(code.encode() + b"\r")
        screen = t.wait_for_text(f.COUNT, timeout=20)
        self.assertEqual(screen.text(10, 3, len(description)), description, code)
        t.send_keys("Escape")
        t.wait_for_text_gone(f.COUNT)

    def test_routines_that_wear_down_or_crash_the_emulator_end_in_error_5(self):
        def case(name):
            work, shop = self.shop(test_routine(name))
            before = f.snapshot(shop)
            with TmuxSession(cwd=shop, env={"TAVOMIRE_PRINTER": os.path.join(work, "printer.prn")}) as t:
                f.reach_database_prompt(t)
                start = time.monotonic()
                t.send_bytes(b"WIDGET-7\r")
                f.wait_error_screen(t, "PROGRAM TERMINATING", 5, timeout=30)
                waited = time.monotonic() - start
                self.assertEqual(t.wait_exit(timeout=30), 1)
                self.assertEqual(t.not_restored(), [])
                self.assertIn("companion routine stopped: the search helper did not answer within 5 s", t.stderr())
                self.assertLess(waited, 15, "the deadline is 5 s")
            self.assertEqual(f.snapshot(shop), before)
            self.assertEqual(os.listdir(work), ["shop"])
        f.run_cases(self, [(name, (name,)) for name in ("rewrites_next_instruction", "generated_code_chain")], case)

    def test_a_self_patching_search_answers_deep_lookups_in_little_memory(self):
        work, shop = self.shop(test_routine("self_patching_search"))
        with TmuxSession(cwd=shop, env={"TAVOMIRE_PRINTER": os.path.join(work, "printer.prn")}) as t:
            f.reach_database_prompt(t)
            # F2 in slot 2, then F7905 to F8793 in the third index file.
            for slot in [2] + [8793 - 111 * n for n in range(8, -1, -1)]:
                self.look_up(t, "F%d" % slot, "FILLER %d" % slot)
            program = t.pid()
            helper = the_helper(program)
            peaks = [int(status_field(p, "VmHWM").split()[0]) for p in (program, helper)]
            self.assertLess(sum(peaks), MEMORY_BOUND_KIB, "VmHWM of the program and its helper: %r KiB" % peaks)
            t.send_keys("Escape")
            t.wait_for_text(f.MENU)
            t.send_keys("q")
            self.assertEqual(t.wait_exit(), 0)

    def test_a_routine_that_leaves_the_cpu_in_protected_mode_answers_twice(self):
        work, shop = self.shop(test_routine("protected_mode"))
        with TmuxSession(cwd=shop, env={"TAVOMIRE_PRINTER": os.path.join(work, "printer.prn")}) as t:
            f.reach_database_prompt(t)
            for code in ("WIDGET-7", "F77"):     # the routine answers slot 1 to any code
                self.look_up(t, code, "WIDGET")
            t.send_keys("Escape")
            t.wait_for_text(f.MENU)
            t.send_keys("q")
            self.assertEqual(t.wait_exit(), 0)

    def test_an_address_space_limit_gives_error_7_or_a_working_lookup(self):
        if sanitized_build():
            self.skipTest("the address sanitizer's shadow memory leaves no room for an address-space limit")

        def case(kib, works):
            work, shop = self.shop()
            with TmuxSession(binary=limited_program(work, kib), cwd=shop,
                             env={"TAVOMIRE_PRINTER": os.path.join(work, "printer.prn")}) as t:
                f.reach_database_prompt(t)
                if works:
                    self.look_up(t, "WIDGET-7", "WIDGET")
                    t.send_keys("Escape")
                    t.wait_for_text(f.MENU)
                    t.send_keys("q")
                    self.assertEqual(t.wait_exit(), 0)
                    return
                t.send_bytes(b"WIDGET-7\r")
                f.wait_error_screen(t, "PROGRAM TERMINATING", 7)
                self.assertEqual(t.wait_exit(timeout=30), 1)
                self.assertEqual(t.not_restored(), [])
                self.assertIn("no room for the routine engine's translation buffer", t.stderr())
        f.run_cases(self, [("ulimit -v 400000", (400000, False)), ("ulimit -v 3000000", (3000000, True))], case)

    def test_a_keyboard_session_never_starts_the_helper_and_a_restart_leaves_none(self):
        # The database flow starts the helper as it loads the files, so that
        # the first lookup does not wait for it; that helper serves the lookup.
        work, shop = self.shop()
        with TmuxSession(cwd=shop, env={"TAVOMIRE_PRINTER": os.path.join(work, "printer.prn")}) as t:
            program = t.pid()
            f.reach_entry(t)
            self.assertEqual(children(program), [])
            with open("/proc/%d/maps" % program) as maps:
                self.assertNotIn("libunicorn", maps.read())
            t.send_keys("Escape")
            t.wait_for_text(f.MENU)
            f.run_option_menus(t, "u")
            t.wait_for_text(f.PROMPT)
            helper = wait_for_helper(program)
            t.send_bytes(b"WIDGET-7\r")
            t.wait_for_text(f.COUNT)
            self.assertEqual(the_helper(program), helper)
            os.unlink(os.path.join(shop, "PROCODE1.QAR"))   # the reload after the run fails: error 53
            t.type_count(1)
            t.wait_for_text(f.FILES_NOT_FOUND)
            t.send_keys("x")
            t.wait_for_text(f.TITLE)                        # the program afresh, in the same process
            self.assertEqual(t.pid(), program)
            self.assertEqual(children(program), [])
            t.reach_main_menu()
            t.send_keys("q")
            self.assertEqual(t.wait_exit(), 0)


    def test_the_helper_is_a_user_of_its_own_and_one_killed_between_lookups_is_replaced(self):
        if os.geteuid() != 0:
            self.skipTest("the helper takes a user of its own only when the program runs as root")
        work, shop = self.shop()
        with TmuxSession(cwd=shop, env={"TAVOMIRE_PRINTER": os.path.join(work, "printer.prn")}) as t:
            program = t.pid()
            f.reach_database_prompt(t)
            self.look_up(t, "WIDGET-7", "WIDGET")
            helper = the_helper(program)
            self.assertEqual(status_field(helper, "Uid").split(), [str(helper_user_id(helper))] * 4)
            self.assertEqual(status_field(helper, "Gid").split(), [str(helper_user_id(helper))] * 4)
            self.assertEqual(kill_as(NOBODY, helper), errno.EPERM)
            self.look_up(t, "F77", "FILLER 77")
            self.assertEqual(the_helper(program), helper)
            os.kill(helper, 9)                      # from outside, between lookups
            wait_gone(helper)
            self.look_up(t, "WIDGET-7", "WIDGET")
            replacement = the_helper(program)
            self.assertNotEqual(replacement, helper)
            self.assertEqual(status_field(replacement, "Uid").split(), [str(helper_user_id(replacement))] * 4)
            t.send_keys("Escape")
            t.wait_for_text(f.MENU)
            t.send_keys("q")
            self.assertEqual(t.wait_exit(), 0)

    def test_a_helper_that_another_user_could_have_put_there_never_runs(self):
        if os.geteuid() != 0:
            self.skipTest("files of another user are made as root")
        planted = "#!/bin/sh\ntouch %s\n"

        def programs(folder, helper_folder, marker):
            """The label program copied into folder, a planted helper in helper_folder."""
            os.makedirs(folder, exist_ok=True)
            os.makedirs(helper_folder, exist_ok=True)
            shutil.copy2(find_binary(), os.path.join(folder, "tavomire"))
            with open(os.path.join(helper_folder, HELPER), "w") as out:
                out.write(planted % marker)
            os.chmod(os.path.join(helper_folder, HELPER), 0o755)
            return os.path.join(folder, "tavomire"), os.path.join(helper_folder, HELPER)

        def case(layout):
            work, shop = self.shop()
            marker = os.path.join(work, "HELPER-RAN")
            if layout == "writable":
                # An installation in a folder anyone may write to.
                top = os.path.join(work, "open")
                binary, helper = programs(os.path.join(top, "bin"), os.path.join(top, "libexec", "tavomire"), marker)
                os.chmod(top, 0o777)
                cause = "%s is writable by others (mode 0777)" % top
            else:
                # A build copied into a temporary folder (sticky, writable by
                # all); another user made libexec/ beside it.
                tmp = os.path.join(work, "tmp")
                os.makedirs(tmp)
                os.chmod(tmp, 0o1777)
                binary, helper = programs(os.path.join(tmp, "build"), os.path.join(tmp, "libexec", "tavomire"),
                                          marker)
                for path in (os.path.join(tmp, "libexec"), os.path.dirname(helper), helper):
                    os.chown(path, NOBODY, NOBODY)
                cause = "%s belongs to user %d, neither root nor the user" % (os.path.join(tmp, "libexec"), NOBODY)
            with TmuxSession(binary=binary, cwd=shop, env={"TAVOMIRE_PRINTER": os.path.join(work, "printer.prn")}) as t:
                f.reach_database_prompt(t)
                self.assertEqual(children(t.pid()), [])
                t.send_bytes(b"WIDGET-7\r")
                f.wait_error_screen(t, "PROGRAM TERMINATING", 5)
                self.assertEqual(t.wait_exit(timeout=30), 1)
                self.assertEqual(t.not_restored(), [])
                self.assertIn("the search helper %s is not run: %s" % (helper, cause), t.stderr())
            self.assertFalse(os.path.exists(marker), "the planted helper ran")
        f.run_cases(self, [(layout, (layout,)) for layout in ("writable", "planted")], case)

    def test_a_helper_reached_through_a_planted_link_never_runs(self):
        # A copy of the programs in a folder anyone may write to, where
        # another user made libexec/ a link to a folder of their own whose
        # helper is a link to root's /usr/bin/yes: every file at the end of
        # the links is root's, but the links are not, and none is followed.
        # As root the links are nobody's; as a user they are the user's own,
        # and no more followed.
        owner = NOBODY if os.geteuid() == 0 else os.geteuid()

        def layout(work, program):
            tmp = os.path.join(work, "tmp")
            os.makedirs(os.path.join(tmp, "bin"))
            os.chmod(tmp, 0o1777)
            binary = os.path.join(tmp, "bin", os.path.basename(program))
            shutil.copy2(program, binary)
            theirs = os.path.join(tmp, "theirs")
            os.makedirs(os.path.join(theirs, "tavomire"))
            os.symlink("/usr/bin/yes", os.path.join(theirs, "tavomire", HELPER))
            os.symlink("theirs", os.path.join(tmp, "libexec"))
            for path in (theirs, os.path.join(theirs, "tavomire")):
                os.chown(path, owner, owner)
            for path in (os.path.join(theirs, "tavomire", HELPER), os.path.join(tmp, "libexec")):
                os.lchown(path, owner, owner)
            helper = os.path.join(tmp, "libexec", "tavomire", HELPER)
            cause = "%s is a link, and no link on the way to the search helper is followed" % os.path.join(
                tmp, "libexec")
            return binary, "the search helper %s is not run: %s" % (helper, cause)

        def full_screen():
            work, shop = self.shop()
            binary, refusal = layout(work, find_binary())
            with TmuxSession(binary=binary, cwd=shop, env={"TAVOMIRE_PRINTER": os.path.join(work, "printer.prn")}) as t:
                f.reach_database_prompt(t)
                t.send_bytes(b"WIDGET-7\r")
                f.wait_error_screen(t, "PROGRAM TERMINATING", 5)
                self.assertEqual(children(t.pid()), [])
                self.assertEqual(t.wait_exit(timeout=30), 1)
                self.assertEqual(t.not_restored(), [])
                self.assertIn(refusal, t.stderr())

        def print_tool():
            work, shop = self.shop()
            binary, refusal = layout(work, os.path.join(build_dir(), "tools", "print", "tavomire-print"))
            environment = {k: v for k, v in os.environ.items() if not k.startswith("TAVOMIRE_")}
            done = subprocess.run([binary, "--database=" + shop, "-o", os.path.join(work, "out.prn"),
                                   "WIDGET-7"], capture_output=True, env=environment, timeout=120)
            said = done.stderr.decode().splitlines()
            self.assertEqual(len(said), 2, said)
            self.assertRegex(said[0], r"^tavomire-print: .*" + re.escape(refusal) + "$")
            self.assertEqual(said[1], "tavomire-print: nothing printed")
            self.assertEqual(done.returncode, 1)
            self.assertFalse(os.path.exists(os.path.join(work, "out.prn")))

        f.run_cases(self, [("full-screen program", (full_screen,)), ("tavomire-print", (print_tool,))],
                    lambda run: run())


if __name__ == "__main__":
    unittest.main()
