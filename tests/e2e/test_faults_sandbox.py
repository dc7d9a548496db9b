"""Hostile search routines, end to end: SYS12.MCH replaced by a routine that
loops for ever, one that rewrites its own code as it loops, one that calls
DOS through INT 21h and one that writes to the printer's I/O port. Each
would, were it run natively or its request carried out, leave a trace (a
file, printer bytes) or answer "found" so that the product is shown. Each
must end with the error screen of error 5 and a non-zero status, the
terminal restored, the product never shown, no file made or changed."""
import os
import tempfile
import unittest

import faults_support as f
from companion_files import assemble, make_companion_set, memory_image, snapshot, write_file
from tmux_harness import COUNT, TmuxSession

ORG = "org 0FE00h\n"

# After its fault each routine would answer slot 1 (WIDGET-7) and return.
ANSWER_SLOT_1 = """
        mov ax, 6000h
        mov ds, ax
        mov byte [1], 60h
        mov word [2], 16
        retf
"""

# Name: the routine and why the sandbox stopped it.
ROUTINES = {
    "loops for ever": ("no far return within", ORG + "spin:   jmp spin\n" + ANSWER_SLOT_1),
    "rewrites its own code": ("no far return within", ORG + """
again:  mov [cs:scratch], al
        inc al
        jmp again
scratch: db 0
""" + ANSWER_SLOT_1),
    "calls DOS with INT 21h": ("interrupt or exception 33", ORG + """
        mov ax, cs
        mov ds, ax
        mov dx, name
        xor cx, cx
        mov ah, 3Ch             ; create the file
        int 21h
        mov bx, ax
        mov ah, 40h             ; write to it
        mov cx, 5
        int 21h
""" + ANSWER_SLOT_1 + """
name:   db "PWNED.TXT", 0
"""),
    "writes the printer port": ("OUT to port 888", ORG + """
        mov dx, 378h
        mov al, 'X'
        out dx, al
        mov dx, 37Ah
        mov al, 0Dh             ; strobe
        out dx, al
""" + ANSWER_SLOT_1),
}


class HostileRoutines(unittest.TestCase):
    def test_every_hostile_routine_ends_in_error_5_and_nothing_happens_outside(self):
        def case(reason, source):
            with tempfile.TemporaryDirectory(prefix="tavomire-sandbox-") as work:
                shop = os.path.join(work, "shop")
                make_companion_set(shop)
                write_file(shop, "SYS12.MCH", memory_image(assemble(source)))
                before = snapshot(shop)
                printer = os.path.join(work, "printer.prn")
                with TmuxSession(cwd=shop, env={"TAVOMIRE_PRINTER": printer}) as t:
                    report = f.look_up_into_error_5(t, b"WIDGET-7")
                    self.assertIn("Error #: 5 - L", report)
                    self.assertIn("companion routine stopped: " + reason, report)
                self.assertEqual(snapshot(shop), before)
                self.assertEqual(os.listdir(work), ["shop"])   # no printer bytes, no file anywhere
        f.run_cases(self, list(ROUTINES.items()), case)

    def test_the_same_set_with_a_well_behaved_routine_shows_the_product(self):
        # The hostile routines' answer on its own: the product is found.
        with tempfile.TemporaryDirectory(prefix="tavomire-sandbox-") as work:
            shop = os.path.join(work, "shop")
            make_companion_set(shop)
            write_file(shop, "SYS12.MCH", memory_image(assemble(ORG + ANSWER_SLOT_1)))
            with TmuxSession(cwd=shop, env={"TAVOMIRE_PRINTER": os.path.join(work, "printer.prn")}) as t:
                t.reach_database_prompt()
                t.send_bytes(b"F77\r")                  # any code: the routine answers slot 1
                screen = t.wait_for_text(COUNT)
                self.assertEqual(screen.text(10, 3, 6), "WIDGET")
                t.send_keys("Escape")
                t.wait_for_text_gone(COUNT)
                t.back_to_main_menu()
                self.assertEqual(t.quit(), 0)


if __name__ == "__main__":
    unittest.main()
