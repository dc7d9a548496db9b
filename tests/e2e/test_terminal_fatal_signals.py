"""Every signal whose default action ends the program, and every fault
signal, gives the terminal back (line settings, the normal screen, a visible
cursor) and then ends the program by that very signal."""
import resource
import signal
import unittest

from tmux_harness import TmuxSession

ENDING = ("SIGUSR1", "SIGUSR2", "SIGALRM", "SIGXCPU", "SIGVTALRM", "SIGPROF", "SIGIO", "SIGPWR", "SIGSTKFLT",
          "SIGRTMIN", "SIGRTMAX")
FAULTS = ("SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGABRT", "SIGTRAP", "SIGSYS")


class FatalSignals(unittest.TestCase):
    def setUp(self):
        # No core files from the fault signals (the tmux server and the program inherit the limit).
        limit = resource.getrlimit(resource.RLIMIT_CORE)
        resource.setrlimit(resource.RLIMIT_CORE, (0, limit[1]))
        self.addCleanup(resource.setrlimit, resource.RLIMIT_CORE, limit)

    def test_each_signal_restores_the_terminal_and_ends_the_program_by_it(self):
        for name in ENDING + FAULTS:
            sig = getattr(signal, name)
            with self.subTest(signal=name), TmuxSession(term="xterm-256color") as t:
                t.reach_main_menu()
                taken = t.cursor()
                self.assertTrue(taken["alternate"] and not taken["visible"], taken)
                t.signal(sig)
                self.assertEqual(t.wait_exit(), 128 + sig)
                self.assertEqual(t.not_restored(), [])


if __name__ == "__main__":
    unittest.main()
