"""A scanner that ends each code with CR LF: the pair is one Enter at both
prompts, so the keyboard flow still asks for the text line and the database
flow still asks for the count. A print run is over when its prompt is back,
so the capture file is read then."""
import os
import subprocess
import tempfile
import unittest

from test_database import mkdb_tool
from test_keyboard_flow import size_one_label
from tmux_harness import TmuxSession

SCAN_END = b"\r\n"


class ScannerLineEnds(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="tavomire-scan-")
        self.addCleanup(self.work.cleanup)
        self.capture = os.path.join(self.work.name, "labels.prn")

    def run_program(self, cwd):
        t = TmuxSession(cwd=cwd, env={"TAVOMIRE_PRINTER": self.capture})
        t.start()
        self.addCleanup(t.close)
        return t

    def printed(self):
        if not os.path.exists(self.capture):
            return b""
        with open(self.capture, "rb") as f:
            return f.read()

    def test_keyboard_flow_asks_for_the_text_line_after_a_scan(self):
        t = self.run_program(self.work.name)
        t.reach_main_menu()
        t.reach_label_entry()
        t.send_bytes(b"123" + SCAN_END)
        t.wait_for_cursor(lambda c: (c["row"], c["column"]) == (10, 26), "the cursor on the text field")
        t.send_bytes(b"1.95" + SCAN_END)
        t.wait_for_text("NUMBER OF LABELS TO PRINT:")
        t.send_bytes(b"2" + SCAN_END)
        t.wait_until(lambda s: s.contains("ENTER/SCAN PRODUCT #:") and not s.contains("NUMBER OF LABELS")
                     and s.text(8, 26, 10) == " " * 10, "the empty entry screen")
        label = size_one_label("1.95", "123")
        self.assertEqual(self.printed(), label + label + bytes([27, 50]))

    def test_database_flow_asks_for_the_count_after_a_scan(self):
        shop = os.path.join(self.work.name, "shop")
        products = os.path.join(self.work.name, "products.csv")
        with open(products, "w") as f:
            f.write("WIDGET-7,WIDGET,1995\n")
        subprocess.run([mkdb_tool(), products, shop], check=True, stdout=subprocess.DEVNULL)
        t = self.run_program(shop)
        t.reach_main_menu()
        t.reach_database_prompt()
        t.send_bytes(b"WIDGET-7" + SCAN_END)
        t.wait_for_text("NUMBER OF LABELS TO PRINT:")
        self.assertEqual(self.printed(), b"", "a label was printed before the count was given")
        t.send_bytes(b"2" + SCAN_END)
        screen = t.wait_until(lambda s: s.contains("ENTER OR SCAN PRODUCT CODE:") and s.text(7, 33, 16) == " " * 16
                              and not s.contains("NUMBER OF LABELS"), "the empty product code prompt")
        self.assertFalse(screen.contains("RECORD DOES NOT EXIST"))
        self.assertEqual(self.printed().count(b"\x1b3JWIDGET-7\r\n"), 2)


if __name__ == "__main__":
    unittest.main()
