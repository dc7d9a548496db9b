"""A scanner that ends each code with CR LF: the pair is one Enter at both
prompts, so the keyboard flow still asks for the text line and the database
flow still asks for the count. A print run is over when its prompt is back,
so the capture file is read then."""
import os
import tempfile
import unittest

from companion_files import make_companion_set
from printer_bytes import label_run, read_printed
from tmux_harness import COUNT, ENTRY, TmuxSession

SCAN_END = b"\r\n"


class ScannerLineEnds(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="tavomire-scan-")
        self.addCleanup(work.cleanup)
        self.work = work.name
        self.capture = os.path.join(self.work, "labels.prn")

    def run_program(self, cwd):
        t = TmuxSession(cwd=cwd, env={"TAVOMIRE_PRINTER": self.capture})
        t.start()
        self.addCleanup(t.close)
        return t

    def test_keyboard_flow_asks_for_the_text_line_after_a_scan(self):
        t = self.run_program(self.work)
        t.reach_entry()
        t.send_bytes(b"123" + SCAN_END)
        t.wait_for_cursor(lambda c: (c["row"], c["column"]) == (10, 26), "the cursor on the text field")
        t.send_bytes(b"1.95" + SCAN_END)
        t.wait_for_text(COUNT)
        t.type_count(2, SCAN_END)
        t.wait_until(lambda s: s.contains(ENTRY) and not s.contains(COUNT) and s.text(8, 26, 10) == " " * 10,
                     "the empty entry screen")
        self.assertEqual(read_printed(self.capture), label_run("123", "1.95", count=2))

    def test_database_flow_asks_for_the_count_after_a_scan(self):
        shop = os.path.join(self.work, "shop")
        make_companion_set(shop, "WIDGET-7,WIDGET,1995\n")
        t = self.run_program(shop)
        t.reach_database_prompt()
        t.send_bytes(b"WIDGET-7" + SCAN_END)
        t.wait_for_text(COUNT)
        self.assertEqual(read_printed(self.capture), b"", "a label was printed before the count was given")
        t.type_count(2, SCAN_END)
        t.wait_empty_prompt()
        self.assertEqual(read_printed(self.capture).count(b"\x1b3JWIDGET-7\r\n"), 2)


if __name__ == "__main__":
    unittest.main()
